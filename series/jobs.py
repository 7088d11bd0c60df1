"""The job list of a series: one line per match, for GNU parallel (--colsep '\\t'); the
matches' records; the files a series' figures are written to.

A line holds the match number, its seed, and the entrants (A or B) that play on the left and
on the right. Every match has a seed of its own; sides alternate, so that in an A/B series each
entrant kicks off first in half of the matches and the side's advantage cancels out.
"""

import argparse
import json
import os
import sys
from typing import Callable, Dict, List, NamedTuple, Optional


class Job(NamedTuple):
    match: int
    seed: int
    left: str
    right: str


def job_list(matches: int, first_seed: int = 1) -> List[Job]:
    if matches < 1:
        raise ValueError(f"a series needs at least one match, not {matches}")
    jobs = []
    for index in range(matches):
        left, right = ("A", "B") if index % 2 == 0 else ("B", "A")
        jobs.append(Job(index + 1, first_seed + index, left, right))
    return jobs


def format_jobs(jobs: List[Job]) -> str:
    return "".join(f"{j.match}\t{j.seed}\t{j.left}\t{j.right}\n" for j in jobs)


def read_jobs(text: str) -> List[Job]:
    jobs = []
    for number, line in enumerate(text.splitlines(), 1):
        fields = line.split("\t")
        numbers = fields[:2] if len(fields) == 4 else []
        if not all(n.isdigit() for n in numbers) or fields[2:] not in (["A", "B"], ["B", "A"]):
            raise ValueError(f"job list line {number}: not 'match seed A|B B|A': {line!r}")
        jobs.append(Job(int(fields[0]), int(fields[1]), fields[2], fields[3]))
    return jobs


def missing(jobs: List[Job], records: str) -> List[Job]:
    """The jobs without a match record among the lines of `records` (a line that is not one,
    such as a match's output cut short, counts for nothing)."""
    played = set()
    for line in records.splitlines():
        try:
            played.add(json.loads(line)["match"])
        except (ValueError, TypeError, KeyError):
            continue
    return [job for job in jobs if job.match not in played]


def read_results(text: str) -> Dict[int, dict]:
    """The matches' summaries by match number, from lines {"match": N, "summary": {...}}."""
    results = {}
    for number, line in enumerate(text.splitlines(), 1):
        if not line.strip():
            continue
        try:
            record = json.loads(line)
            results[int(record["match"])] = record["summary"]
        except (ValueError, KeyError, TypeError) as error:
            raise ValueError(f"results line {number}: not a match record ({error})") from None
    return results


def write_results(folder: str, stem: str, content: dict,
                  draw: Optional[Callable[[dict, str], None]] = None) -> None:
    """`content` as STEM.json in `folder` and, given `draw`, its picture STEM.svg."""
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, stem + ".json"), "w") as file:
        json.dump(content, file, indent=1)
        file.write("\n")
    if draw is not None:
        draw(content, os.path.join(folder, stem + ".svg"))


def main(argv: List[str]) -> int:
    parser = argparse.ArgumentParser(description="Writes the job list of a series on stdout.")
    parser.add_argument("--matches", type=int, default=20)
    parser.add_argument("--seed", type=int, default=1, help="the first match's seed")
    parser.add_argument("--missing", metavar="RECORDS",
                        help="instead: the jobs of the list on stdin without a record in RECORDS")
    options = parser.parse_args(argv)
    try:
        if options.missing:
            with open(options.missing) as file:
                records = file.read()
            jobs = missing(read_jobs(sys.stdin.read()), records)
        else:
            jobs = job_list(options.matches, options.seed)
        sys.stdout.write(format_jobs(jobs))
    except OSError as error:
        print(f"series: {options.missing}: {error.strerror}", file=sys.stderr)
        return 2
    except ValueError as error:
        print(f"series: {error}", file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

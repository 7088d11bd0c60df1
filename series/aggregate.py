"""The figures of a series: from the job list and the matches' summaries to series.json, the
picture and a few lines for a person.

Everything is counted from entrant A's side: goals for are A's, goals against B's, a win is A's
win. In an A/B series the decision comes from the goal differences A - B, summed over each pair
of matches 2k-1 and 2k (A on the left in one, on the right in the other): the side a team plays
on can matter more than the team, and a pair's sum cancels it. The Wilcoxon signed-rank test
(two-sided, with Pratt's treatment of zeros) asks whether those sums lie symmetrically around 0,
as they would if A and B were equally good. Goal differences are small integers with many ties
and zeros, far from normal, so a t-test would lean on an assumption the data do not meet; the
confidence interval of the mean per match is still the t-interval, which at 20 matches and more
is sound.
"""

import argparse
import sys
import textwrap
from typing import Dict, List, Optional

from series.jobs import Job, read_jobs, read_results, write_results
from toolkit.stats import ALPHA, mean_interval, signed_rank_p

ENTRANTS = ("A", "B")


def sides_of(job: Job, summary: dict) -> Dict[str, str]:
    """Which side (left/right) each entrant played. The teams are named after their entrants,
    so the names decide; the job list only where the summary does not name both."""
    teams = summary.get("teams") or {}
    if sorted(teams.get(side) or "" for side in ("left", "right")) == list(ENTRANTS):
        return {teams["left"]: "left", teams["right"]: "right"}
    return {job.left: "left", job.right: "right"}


def team_figures(summary: dict, side: str) -> dict:
    players = [p for p in summary.get("players", []) if p.get("team") == side]
    minutes = len(players) * float(summary.get("duration", 0.0)) / 60.0
    slowest = max(players, key=lambda p: p.get("slowest_answer_ms", 0.0), default=None)
    return {
        "players": len(players),
        "player_minutes": minutes,
        "falls": sum(p.get("falls", 0) for p in players),
        "getups": sum(p.get("getups", 0) for p in players),
        "late_answers": sum(p.get("late_answers", 0) for p in players),
        "malformed": sum(p.get("malformed", 0) for p in players),
        "slowest_answer_ms": slowest.get("slowest_answer_ms", 0.0) if slowest else 0.0,
        "slowest_unum": slowest.get("unum") if slowest else None,
    }


def match_record(job: Job, summary: dict) -> dict:
    sides = sides_of(job, summary)
    score = summary.get("score", {})
    goals = {e: int(score.get(sides[e], 0)) for e in ENTRANTS}
    side_entrant = {side: e for e, side in sides.items()}
    first = min(summary.get("goals", []), key=lambda g: g.get("game_time", 0.0), default=None)
    difference = goals["A"] - goals["B"]
    return {
        "match": job.match,
        "seed": job.seed,
        "left": side_entrant["left"],
        "right": side_entrant["right"],
        "goals_for": goals["A"],
        "goals_against": goals["B"],
        "goal_difference": difference,
        "result": "win" if difference > 0 else "loss" if difference < 0 else "draw",
        "first_goal": None if first is None else {
            "game_time": float(first.get("game_time", 0.0)),
            "by": side_entrant.get(first.get("team"), first.get("team")),
        },
        "teams": {e: team_figures(summary, sides[e]) for e in ENTRANTS},
        "server": summary.get("server", "practice"),
        "stop": summary.get("stop"),
        "duration": float(summary.get("duration", 0.0)),
        "wall_time": float(summary.get("wall_time", 0.0)),
    }


def rate(count: int, minutes: float) -> Optional[float]:
    return count / minutes if minutes > 0 else None


def entrant_totals(records: List[dict], entrant: str) -> dict:
    teams = [r["teams"][entrant] for r in records]
    minutes = sum(t["player_minutes"] for t in teams)
    slowest = max(records, key=lambda r: r["teams"][entrant]["slowest_answer_ms"], default=None)
    return {
        "falls_per_player_minute": rate(sum(t["falls"] for t in teams), minutes),
        "getups_per_player_minute": rate(sum(t["getups"] for t in teams), minutes),
        "late_answers": sum(t["late_answers"] for t in teams),
        "malformed": sum(t["malformed"] for t in teams),
        "slowest_answer": None if slowest is None else {
            "ms": slowest["teams"][entrant]["slowest_answer_ms"],
            "match": slowest["match"],
            "unum": slowest["teams"][entrant]["slowest_unum"],
        },
    }


def summarise(records: List[dict]) -> dict:
    differences = [r["goal_difference"] for r in records]
    first_goals = [r["first_goal"]["game_time"] for r in records if r["first_goal"]]
    return {
        "matches": len(records),
        "servers": sorted({r["server"] for r in records}),
        "wins": sum(r["result"] == "win" for r in records),
        "draws": sum(r["result"] == "draw" for r in records),
        "losses": sum(r["result"] == "loss" for r in records),
        "goals_for": sum(r["goals_for"] for r in records),
        "goals_against": sum(r["goals_against"] for r in records),
        "goal_difference": mean_interval([float(d) for d in differences]),
        "sides": side_results(records),
        "first_goal": {
            "matches_with_goals": len(first_goals),
            "mean_game_time": sum(first_goals) / len(first_goals) if first_goals else None,
            "median_game_time": median(first_goals),
        },
        "entrants": {e: entrant_totals(records, e) for e in ENTRANTS},
        "wall_time_per_match": sum(r["wall_time"] for r in records) / len(records) if records else 0.0,
    }


def side_results(records: List[dict]) -> dict:
    """How the sides fared, whoever played them: the advantage the pairs cancel."""
    left_margin = [(r["goals_for"] - r["goals_against"]) * (1 if r["left"] == "A" else -1)
                   for r in records]
    return {"left_wins": sum(m > 0 for m in left_margin), "right_wins": sum(m < 0 for m in left_margin),
            "draws": sum(m == 0 for m in left_margin)}


def median(values: List[float]) -> Optional[float]:
    if not values:
        return None
    ordered = sorted(values)
    middle = len(ordered) // 2
    return ordered[middle] if len(ordered) % 2 else (ordered[middle - 1] + ordered[middle]) / 2


def paired_differences(records: List[dict]) -> List[int]:
    """The goal differences A-B of the pairs of matches 2k-1 and 2k, which A and B play on
    swapped sides: a pair's sum holds no advantage of either side."""
    by_pair: Dict[int, List[dict]] = {}
    for r in records:
        by_pair.setdefault((r["match"] + 1) // 2, []).append(r)
    return [sum(r["goal_difference"] for r in pair) for _, pair in sorted(by_pair.items())
            if len(pair) == 2 and {r["left"] for r in pair} == set(ENTRANTS)]


def decide(records: List[dict], summary: dict, labels: Dict[str, str]) -> dict:
    pairs = paired_differences(records)
    p = signed_rank_p(pairs)
    better = None
    if p < ALPHA and sum(pairs) != 0:
        better = "A" if sum(pairs) > 0 else "B"
    interval = summary["goal_difference"]
    mean = interval["mean"]
    ci = ""
    if interval["low"] is not None:
        ci = f" (95 % CI {interval['low']:+.2f} to {interval['high']:+.2f})"
    facts = (f"A won {summary['wins']}, drew {summary['draws']}, lost {summary['losses']} of "
             f"{summary['matches']}, goal difference A-B {mean:+.2f} per match{ci}; "
             f"Wilcoxon signed-rank test on {len(pairs)} pairs of matches with sides swapped "
             f"p = {p:.3g}")
    names = f"A ({labels['A']}) and B ({labels['B']})"
    if better is None:
        line = f"A/B: no difference found between {names}: {facts} (not below {ALPHA})"
    else:
        worse = "B" if better == "A" else "A"
        line = (f"A/B: {better} ({labels[better]}) is better than {worse} ({labels[worse]}): "
                f"{facts} (below {ALPHA})")
    return {
        "test": "Wilcoxon signed-rank, two-sided, Pratt's treatment of zeros, on the goal "
                "differences A-B of pairs of matches with sides swapped",
        "pairs": len(pairs),
        "p_value": p,
        "alpha": ALPHA,
        "better": better,
        "line": line,
    }


def aggregate(jobs: List[Job], results: Dict[int, dict], labels: Dict[str, str], ab: bool) -> dict:
    records = [match_record(job, results[job.match]) for job in jobs if job.match in results]
    series = {
        "entrants": labels,
        "ab": ab,
        "missing": [job.match for job in jobs if job.match not in results],
        "matches": records,
        "summary": summarise(records),
    }
    if ab and records:
        series["decision"] = decide(records, series["summary"], labels)
    return series


def format_number(value: Optional[float], digits: int = 2) -> str:
    return "-" if value is None else f"{value:.{digits}f}"


def report_lines(series: dict) -> List[str]:
    s = series["summary"]
    interval = s["goal_difference"]
    ci = ""
    if interval["low"] is not None:
        ci = f", 95 % CI {interval['low']:+.2f} to {interval['high']:+.2f}"
    servers = " and ".join(s["servers"]) or "no server"
    lines = [
        f"series: {s['matches']} matches on {servers}, A ({series['entrants']['A']}) against "
        f"B ({series['entrants']['B']})",
        f"  A won {s['wins']}, drew {s['draws']}, lost {s['losses']}; goals {s['goals_for']}:"
        f"{s['goals_against']}; goal difference per match {interval['mean']:+.2f}{ci}",
        f"  the left side won {s['sides']['left_wins']}, the right side "
        f"{s['sides']['right_wins']}, drawn {s['sides']['draws']}",
        f"  first goal in {s['first_goal']['matches_with_goals']} matches, median at "
        f"{format_number(s['first_goal']['median_game_time'], 1)} s of game time",
    ]
    for e in ENTRANTS:
        t = s["entrants"][e]
        line = (f"  {e}: falls {format_number(t['falls_per_player_minute'], 3)} and get-ups "
                f"{format_number(t['getups_per_player_minute'], 3)} per player-minute")
        # Only the practice server times and checks the answers.
        if s["servers"] == ["practice"]:
            slowest = t["slowest_answer"]
            where = f" (match {slowest['match']}, player {slowest['unum']})" if slowest else ""
            line += (f"; late answers {t['late_answers']}, malformed {t['malformed']}; slowest "
                     f"answer {format_number(slowest['ms'] if slowest else None, 1)} ms{where}")
        lines.append(line)
    lines.append(f"  {s['wall_time_per_match']:.1f} s of wall time per match")
    if series["missing"]:
        lines.append(f"  no result from matches {', '.join(map(str, series['missing']))}")
    if "decision" in series:
        lines.append(series["decision"]["line"])
    return lines


def draw(series: dict, path: str) -> None:
    import matplotlib

    matplotlib.use("Agg")
    from matplotlib import pyplot
    from matplotlib.ticker import MaxNLocator

    records = series["matches"]
    numbers = [r["match"] for r in records]
    figure, axes = pyplot.subplots(2, 2, figsize=(12, 8))
    goals, differences, first, rates = axes.flat

    width = 0.4
    goals.bar([n - width / 2 for n in numbers], [r["goals_for"] for r in records], width,
              label="for (A)", color="tab:blue")
    goals.bar([n + width / 2 for n in numbers], [r["goals_against"] for r in records], width,
              label="against (B)", color="tab:red")
    goals.set(title="Goals per match", xlabel="match", ylabel="goals")
    goals.xaxis.set_major_locator(MaxNLocator(integer=True))
    goals.yaxis.set_major_locator(MaxNLocator(integer=True))
    goals.legend()

    s = series["summary"]
    values = [r["goal_difference"] for r in records]
    low, high = (min(values, default=0), max(values, default=0))
    differences.hist(values, bins=[b - 0.5 for b in range(low, high + 2)], color="tab:gray",
                     rwidth=0.9)
    interval = s["goal_difference"]
    differences.axvline(interval["mean"], color="black", label=f"mean {interval['mean']:+.2f}")
    if interval["low"] is not None:
        differences.axvspan(interval["low"], interval["high"], color="tab:orange", alpha=0.3,
                            label="95 % CI", zorder=0)
    differences.set(title=f"Goal difference A-B: won {s['wins']}, drawn {s['draws']}, "
                    f"lost {s['losses']}", xlabel="goals", ylabel="matches")
    differences.xaxis.set_major_locator(MaxNLocator(integer=True))
    differences.yaxis.set_major_locator(MaxNLocator(integer=True))
    differences.legend()

    for entrant, colour in zip(ENTRANTS, ("tab:blue", "tab:red")):
        scored = [r for r in records if r["first_goal"] and r["first_goal"]["by"] == entrant]
        first.scatter([r["match"] for r in scored], [r["first_goal"]["game_time"] for r in scored],
                      color=colour, label=f"by {entrant}")
    first.set(title=f"Time to the first goal ({s['first_goal']['matches_with_goals']} of "
              f"{s['matches']} matches)", xlabel="match", ylabel="game time (s)",
              xlim=(0.5, max(numbers, default=1) + 0.5))
    first.xaxis.set_major_locator(MaxNLocator(integer=True))
    first.legend()

    kinds = ("falls_per_player_minute", "getups_per_player_minute")
    for offset, entrant, colour in ((-width / 2, "A", "tab:blue"), (width / 2, "B", "tab:red")):
        totals = s["entrants"][entrant]
        rates.bar([k + offset for k in range(len(kinds))], [totals[k] or 0 for k in kinds], width,
                  label=entrant, color=colour)
    rates.set_xticks(range(len(kinds)), ["falls", "get-ups"])
    notes = "\n".join(
        f"{e}: late answers {s['entrants'][e]['late_answers']}, malformed "
        f"{s['entrants'][e]['malformed']}, slowest answer "
        f"{format_number((s['entrants'][e]['slowest_answer'] or {}).get('ms'), 1)} ms"
        for e in ENTRANTS)
    rates.set(title="Falls and get-ups per player-minute", ylabel="per player-minute")
    rates.set_ylim(bottom=0)
    rates.set_xlabel(notes, fontsize=8)
    rates.legend()

    title = series["decision"]["line"] if "decision" in series else report_lines(series)[0]
    figure.suptitle(textwrap.fill(title, 150), fontsize=9)
    figure.tight_layout()
    figure.savefig(path, metadata={"Date": None})
    pyplot.close(figure)


def main(argv: List[str]) -> int:
    parser = argparse.ArgumentParser(description="Aggregates the matches of a series.")
    parser.add_argument("--jobs", required=True, help="the job list")
    parser.add_argument("--results", required=True, help="one match record per line")
    parser.add_argument("--out", required=True, help="folder for series.json and series.svg")
    parser.add_argument("--a", default="A", help="what entrant A is")
    parser.add_argument("--b", default="B", help="what entrant B is")
    parser.add_argument("--ab", action="store_true", help="decide whether one is better")
    options = parser.parse_args(argv)
    try:
        with open(options.jobs) as file:
            jobs = read_jobs(file.read())
        with open(options.results) as file:
            results = read_results(file.read())
    except (OSError, ValueError) as error:
        print(f"series: {error}", file=sys.stderr)
        return 1
    series = aggregate(jobs, results, {"A": options.a, "B": options.b}, options.ab)
    write_results(options.out, "series", series, draw if series["matches"] else None)
    print("\n".join(report_lines(series)))
    return 0 if series["matches"] and not series["missing"] else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

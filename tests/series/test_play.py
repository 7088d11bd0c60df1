"""A small series played for real: the job list through GNU parallel, the match script with the
build's server and players, then the aggregation. Each match takes a free port of its own."""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from series.jobs import format_jobs, job_list
from toolkit.team_types import TEAM_TYPES

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
SERIES = os.path.join(ROOT, "series")

PLAYER = os.environ.get("VANDREL_BINARY")
SERVER = os.environ.get("VANDREL_PRACTICE_BINARY")


def make_ship(folder):
    ship = os.path.join(folder, "ship")
    os.makedirs(os.path.join(ship, "practice"))
    shutil.copy(os.path.join(SERIES, "match"), ship)
    shutil.copytree(os.path.join(ROOT, "toolkit"), os.path.join(ship, "toolkit"),
                    ignore=shutil.ignore_patterns("__pycache__", "*.md"))
    os.symlink(SERVER, os.path.join(ship, "practice", "vandrel-practice"))
    for entrant in ("A", "B"):
        player = os.path.join(ship, "players", entrant)
        os.makedirs(os.path.join(player, "dataWalk"))
        os.symlink(PLAYER, os.path.join(player, "vandrel"))
        for data in ("data2", "dataCustom", "dataCustomAcc"):
            os.symlink(os.path.join(ROOT, data), os.path.join(player, data))


@unittest.skipUnless(PLAYER and SERVER, "needs VANDREL_BINARY and VANDREL_PRACTICE_BINARY")
@unittest.skipUnless(shutil.which("parallel"), "needs GNU parallel (Debian package parallel)")
class PlayTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="vandrel-series-test.")
        self.addCleanup(shutil.rmtree, self.folder)
        make_ship(self.folder)

    def wrap_player(self, entrant, before):
        """Puts a shell script in front of the entrant's player: the lines `before`, then the
        player. Returns the entrant's folder, where the script runs."""
        folder = os.path.join(self.folder, "ship", "players", entrant)
        os.remove(os.path.join(folder, "vandrel"))
        with open(os.path.join(folder, "vandrel"), "w") as file:
            file.write(f'#!/bin/sh\n{before}\nexec {PLAYER} "$@"\n')
        os.chmod(os.path.join(folder, "vandrel"), 0o755)
        return folder

    def play(self, jobs, *options):
        with open(os.path.join(self.folder, "jobs.tsv"), "w") as file:
            file.write(format_jobs(jobs))
        result = subprocess.run([os.path.join(SERIES, "play"), self.folder, *options],
                                capture_output=True, text=True, timeout=120)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(os.path.join(self.folder, "matches.jsonl")) as file:
            return [json.loads(line) for line in file], result.stderr

    def test_matches_at_once_each_with_its_seed_sides_and_progress_line(self):
        jobs = job_list(3, 40)
        records, progress = self.play(jobs, "--jobs=3", "--duration=6", "--team-size=2")
        by_match = {r["match"]: r for r in records}
        self.assertEqual(sorted(by_match), [1, 2, 3])
        for job in jobs:
            with self.subTest(match=job.match):
                record = by_match[job.match]
                self.assertEqual(record["seed"], job.seed)
                self.assertEqual(record["summary"]["teams"], {"left": job.left, "right": job.right})
                self.assertEqual(len(record["summary"]["players"]), 4)
                self.assertAlmostEqual(record["summary"]["duration"], 6.0)
                self.assertIn(f"match {job.match} (seed {job.seed}) done", progress)

    def test_each_number_plays_the_robot_type_the_real_series_gives_it(self):
        records, _ = self.play(job_list(1), "--duration=1", "--team-size=11")
        players = records[0]["summary"]["players"]
        self.assertEqual(len(players), 22)
        for p in players:
            with self.subTest(team=p["team"], unum=p["unum"]):
                self.assertEqual(p["type"], TEAM_TYPES[p["unum"]])

    def test_an_entrants_params_file_goes_to_each_of_its_players(self):
        # A's player records its arguments before it plays; B has no params file.
        folder = self.wrap_player("A", 'echo "$*" >>argv.log')
        with open(os.path.join(folder, "params.json"), "w") as file:
            file.write("{}")
        records, _ = self.play(job_list(1), "--duration=2", "--team-size=2")
        self.assertEqual(len(records), 1)
        with open(os.path.join(folder, "argv.log")) as file:
            started = sorted(file.read().splitlines())
        self.assertEqual([line.split()[1:] for line in started],
                         [["--team=A", f"--num={n}", "--type=0", "--params=params.json"]
                          for n in (1, 2)])

    def test_a_match_whose_team_does_not_come_fails_and_is_reported_missing(self):
        os.remove(os.path.join(self.folder, "ship", "players", "B", "vandrel"))
        records, progress = self.play(job_list(1), "--duration=4", "--team-size=1")
        self.assertEqual(records, [])
        self.assertIn("match 1 (seed 1): team B did not register", progress)
        result = subprocess.run(
            [sys.executable, "-m", "series.aggregate", "--jobs",
             os.path.join(self.folder, "jobs.tsv"), "--results",
             os.path.join(self.folder, "matches.jsonl"), "--out", self.folder],
            capture_output=True, text=True)
        self.assertEqual(result.returncode, 1)
        self.assertIn("no result from matches 1", result.stdout)

    def test_a_later_pass_plays_again_what_failed_and_keeps_what_played(self):
        # B's one player fails the first time it starts (match 1), then plays.
        self.wrap_player("B", "[ -e tried ] || { touch tried; exit 1; }")
        records, progress = self.play(job_list(2), "--jobs=1", "--duration=2", "--team-size=1",
                                     "--passes=2")
        self.assertEqual([r["match"] for r in records], [2, 1])
        self.assertIn("team B did not register", progress)
        self.assertIn("1 matches without a result, played again", progress)
        with open(os.path.join(self.folder, "joblog")) as file:
            self.assertEqual(len(file.read().splitlines()), 4)  # a header and three tries
        self.assertFalse(os.path.exists(os.path.join(self.folder, "jobs-left.tsv")))


if __name__ == "__main__":
    unittest.main()

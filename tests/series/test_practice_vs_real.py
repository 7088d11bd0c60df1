"""The practice/real comparison: its figures and ratios from small series, and
scripts/compare-real's options, the series it asks for and its refusals (no server: a stand-in
scripts/series)."""

import contextlib
import io
import json
import os
import shutil
import subprocess
import tempfile
import unittest

from series.practice_vs_real import Series, compare, figures, main, report_lines

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))


def half(size, goals=(), falls=0, getups=0, distance=0.0, game_time=60.0, kickoff=0.0):
    """A half of SIZE against SIZE; each player has the falls, get-ups and distance given, and
    the practice server's robot that never registered comes along with its own."""
    players = [{"team": side, "unum": n, "falls": falls, "getups": getups, "distance": distance}
               for side in ("left", "right") for n in range(1, size + 1)]
    players.append({"team": "", "unum": 0, "falls": 9, "getups": 9, "distance": 99.0})
    return {
        "score": {side: sum(team == side for team, _ in goals) for side in ("left", "right")},
        "goals": [{"team": team, "game_time": t} for team, t in goals],
        "players": players,
        "duration": game_time + kickoff,
        "game_time": game_time,
    }


def series(*halves, expected=None):
    return Series("folder", list(halves), expected)


def rows(group):
    return {row["figure"]: row for row in group["rows"]}


class FiguresTest(unittest.TestCase):
    def test_rates_per_player_minute_of_game_time_and_the_first_goal_over_halves_with_one(self):
        # Six players, 60 s of game time after 3 s before the kick-off: 6 player-minutes a half.
        measured = figures([
            half(3, goals=[("left", 50.0), ("right", 20.0)], falls=1, getups=1, distance=10.0,
                 kickoff=3.0),
            half(3, goals=[("left", 40.0)], falls=0, getups=1, distance=2.0, kickoff=3.0),
            half(3, kickoff=3.0),
        ])
        self.assertAlmostEqual(measured["player_minutes"], 18.0)
        self.assertEqual((measured["goals"], measured["falls"], measured["getups"]), (3, 6, 12))
        self.assertAlmostEqual(measured["goals_per_half"], 1.0)
        self.assertAlmostEqual(measured["falls_per_player_minute"], 6 / 18)
        self.assertAlmostEqual(measured["getups_per_player_minute"], 12 / 18)
        self.assertAlmostEqual(measured["distance_per_player_minute"], 72 / 18)
        self.assertEqual(measured["halves_with_goal"], 2)
        self.assertAlmostEqual(measured["first_goal"], 30.0)

    def test_no_goals_and_no_halves(self):
        measured = figures([half(3), half(3)])
        self.assertEqual((measured["goals_per_half"], measured["halves_with_goal"]), (0.0, 0))
        self.assertIsNone(measured["first_goal"])
        self.assertIsNone(figures([]))


class CompareTest(unittest.TestCase):
    def test_falls_ratio_and_whether_it_lies_within_the_band(self):
        cases = [
            # falls per player in practice, in real; ratio, within, note
            (2, 2, 1.0, True, "within"),
            (13, 10, 1.3, True, "within"),
            (15, 10, 1.5, False, "outside"),
            (6, 10, 0.6, False, "outside"),
            (0, 10, 0.0, False, "outside"),
            (5, 0, None, None, "no ratio: no real falls"),
            (0, 0, None, None, "no ratio: no real falls"),
        ]
        for practice, real, ratio, within, note in cases:
            with self.subTest(practice=practice, real=real):
                (group,) = compare([series(half(3, falls=practice))],
                                   [series(half(3, falls=real))])["groups"]
                row = rows(group)["falls_per_player_minute"]
                if ratio is None:
                    self.assertIsNone(row["ratio"])
                else:
                    self.assertAlmostEqual(row["ratio"], ratio)
                self.assertEqual((row["within"], row["note"]), (within, note))

    def test_goals_judged_only_from_five_real_goals_and_five_real_halves_with_one(self):
        goal = [("left", 30.0)]
        cases = [
            # practice halves, real halves; goals per half: within, note; first goal: note
            ([half(3, goal)] * 4, [half(3, goal)] * 4,
             None, "not judged: 4 real goals, at least 5 needed",
             "not judged: 4 real halves with a goal, at least 5 needed"),
            ([half(3, goal)] * 5, [half(3, goal)] * 5, True, "within", "within"),
            # five goals in two halves: the rate is judged, the time to the first goal not
            ([half(3, goal * 3), half(3, goal * 2)], [half(3, goal * 3), half(3, goal * 2)],
             True, "within", "not judged: 2 real halves with a goal, at least 5 needed"),
            ([half(3)] * 5, [half(3, goal)] * 5, False, "outside",
             "no ratio: no practice goals"),
            ([half(3)] * 2, [half(3)] * 2, None, "no ratio: no real goals",
             "no ratio: no real goals"),
        ]
        for practice, real, within, note, first_note in cases:
            with self.subTest(practice=len(practice), real=len(real), note=note):
                (group,) = compare([series(*practice)], [series(*real)])["groups"]
                goals, first = rows(group)["goals_per_half"], rows(group)["first_goal"]
                self.assertEqual((goals["within"], goals["note"]), (within, note))
                self.assertEqual(first["note"], first_note)

    def test_a_team_size_one_server_lacks_has_no_ratios_and_stays_out_of_all_together(self):
        comparison = compare([series(half(3, falls=1)), series(half(11, falls=1))],
                             [series(half(3, falls=1))])
        self.assertEqual([g["name"] for g in comparison["groups"]],
                         ["3 against 3", "11 against 11"])
        eleven = comparison["groups"][1]
        self.assertIsNone(eleven["real"])
        self.assertEqual({(r["ratio"], r["note"]) for r in eleven["rows"]},
                         {(None, "no real series")})
        self.assertIn("11 against 11: practice 1 halves of 60 s; real no halves",
                      report_lines(comparison))

    def test_all_together_weighs_each_team_size_by_its_player_minutes(self):
        # 6 and 22 player-minutes: 6 + 0 falls in practice, 6 + 22 on the real server.
        comparison = compare([series(half(3, falls=1), half(11))],
                             [series(half(3, falls=1)), series(half(11, falls=1))])
        together = comparison["groups"][-1]
        self.assertEqual((together["name"], together["team_sizes"]), ("all together", [3, 11]))
        self.assertAlmostEqual(together["practice"]["falls_per_player_minute"], 6 / 28)
        self.assertAlmostEqual(rows(together)["falls_per_player_minute"]["ratio"], 6 / 28)

    def test_the_report_counts_the_judged_ratios_and_says_when_nothing_compares(self):
        comparison = compare([series(half(3, falls=1, getups=2, distance=5.0))],
                             [series(half(3, falls=1, getups=1, distance=5.0), expected=2)])
        lines = report_lines(comparison)
        self.assertIn("compare-real: real series folder: 1 halves, 1 missing", lines)
        self.assertEqual(lines[-1],
                         "compare-real: 2 of 3 judged ratios practice/real within 0.7 to 1.4")
        lines = report_lines(compare([series(half(3))], [series(half(11))]))
        self.assertEqual(lines[-1], "compare-real: no team size was played on both servers")


def write_series(folder, halves, jobs=None):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "matches.jsonl"), "w") as file:
        for number, summary in enumerate(halves, 1):
            file.write(json.dumps({"match": number, "seed": number, "summary": summary}) + "\n")
    if jobs is not None:
        with open(os.path.join(folder, "jobs.tsv"), "w") as file:
            file.writelines(f"{n}\t{n}\t{'AB'[n % 2]}\t{'BA'[n % 2]}\n" for n in range(1, jobs + 1))


class ReadTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="vandrel-compare-test.")
        self.addCleanup(shutil.rmtree, self.folder)

    def run_main(self, practice, real):
        out = os.path.join(self.folder, "out")
        stderr = io.StringIO()
        with contextlib.redirect_stdout(io.StringIO()), contextlib.redirect_stderr(stderr):
            status = main([f"--practice={practice}", f"--real-results={real}", f"--out={out}"])
        return status, stderr.getvalue()

    def test_a_missing_match_is_compared_without_and_fails_the_run(self):
        write_series(os.path.join(self.folder, "p"), [half(3)] * 2, jobs=2)
        write_series(os.path.join(self.folder, "r"), [half(3)], jobs=2)
        status, _ = self.run_main(os.path.join(self.folder, "p"), os.path.join(self.folder, "r"))
        self.assertEqual(status, 1)
        with open(os.path.join(self.folder, "out", "compare.json")) as file:
            facts = json.load(file)["series"]
        self.assertEqual([(f["matches"], f["missing"]) for f in facts["practice"] + facts["real"]],
                         [(2, 0), (1, 1)])

    def test_an_unreadable_series_is_one_line(self):
        write_series(os.path.join(self.folder, "p"), [half(3)])
        with open(os.path.join(self.folder, "p", "matches.jsonl"), "a") as file:
            file.write("not json\n")
        cases = [
            (os.path.join(self.folder, "p"), "results line 2: not a match record"),
            (os.path.join(self.folder, "nowhere"), "No such file or directory"),
        ]
        for practice, message in cases:
            with self.subTest(message=message):
                status, error = self.run_main(practice, practice)
                self.assertEqual(status, 1)
                self.assertEqual(len(error.splitlines()), 1)
                self.assertIn(message, error)
                self.assertTrue(error.startswith("compare-real: "))


# Stands in for scripts/series: records its options and writes a series of the asked team size
# into --out.
STAND_IN_SERIES = """#!/usr/bin/python3
import json, os, sys
options = dict(a[2:].split("=", 1) if "=" in a else (a[2:], "") for a in sys.argv[1:])
with open(os.environ["SERIES_CALLS"], "a") as file:
    file.write(" ".join(sys.argv[1:]) + "\\n")
os.makedirs(options["out"], exist_ok=True)
size = int(options["team-size"])
players = [{"team": s, "unum": n, "falls": 1, "getups": 1, "distance": 3.0}
           for s in ("left", "right") for n in range(1, size + 1)]
summary = {"score": {"left": 1, "right": 0}, "goals": [{"team": "left", "game_time": 9.0}],
           "players": players, "duration": float(options["duration"]),
           "game_time": float(options["duration"])}
with open(os.path.join(options["out"], "matches.jsonl"), "w") as file:
    for match in range(1, int(options["matches"]) + 1):
        file.write(json.dumps({"match": match, "seed": match, "summary": summary}) + "\\n")
"""


class CommandLineTest(unittest.TestCase):
    """scripts/compare-real in a copy of the tree whose scripts/series is a stand-in."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="vandrel-compare-test.")
        self.addCleanup(shutil.rmtree, self.folder)
        self.tree = os.path.join(self.folder, "tree")
        shutil.copytree(os.path.join(ROOT, "series"), os.path.join(self.tree, "series"))
        shutil.copytree(os.path.join(ROOT, "scripts", "lib"),
                        os.path.join(self.tree, "scripts", "lib"))
        shutil.copy(os.path.join(ROOT, "scripts", "compare-real"),
                    os.path.join(self.tree, "scripts"))
        with open(os.path.join(self.tree, "scripts", "series"), "w") as file:
            file.write(STAND_IN_SERIES)
        os.chmod(os.path.join(self.tree, "scripts", "series"), 0o755)
        self.calls = os.path.join(self.folder, "calls.log")
        self.server = os.path.join(self.folder, "run-server")
        with open(self.server, "w") as file:
            file.write("#!/bin/sh\n")
        os.chmod(self.server, 0o755)

    def compare_real(self, *options):
        return subprocess.run([os.path.join(self.tree, "scripts", "compare-real"), *options],
                              capture_output=True, text=True, cwd=self.folder, timeout=120,
                              env=dict(os.environ, SERIES_CALLS=self.calls))

    def test_bad_options_are_refused_with_one_line(self):
        cases = [
            (["--bogus"], "unknown option --bogus (see --help)"),
            (["--real=./run-server", "--matches3=two"],
             "--matches3 takes a whole number, not 'two'"),
            (["--real=./run-server", "--duration11=0"],
             "--duration11 takes a number of seconds above 0"),
            (["--real=./run-server", "--duration3=-5"],
             "--duration3 takes a number of seconds above 0"),
            ([], "--real=COMMAND is needed"),
            (["--real=./no-server"], "the server command ./no-server is not an executable file"),
            (["--real=no-such-server --sync"],
             "the server command no-such-server is not on the PATH"),
            (["--real=./run-server", "--out=a,b"], "--out: a folder without a comma"),
            (["--real=./run-server", "--matches3=0", "--matches11=0"], "no matches to play"),
            (["--practice=p"], "--practice and --real-results go together"),
            (["--practice=p", "--real-results=r", "--real=./run-server"],
             "compare series already played: no --real"),
        ]
        for options, message in cases:
            with self.subTest(options=options):
                result = self.compare_real(*options)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stdout, "")
                self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
                self.assertTrue(result.stderr.startswith("compare-real: "), result.stderr)
                self.assertIn(message, result.stderr)
        self.assertFalse(os.path.exists(self.calls))

    def test_the_same_series_on_both_servers_then_the_comparison(self):
        result = self.compare_real("--real=./run-server --field=stock", "--matches3=2",
                                   "--duration3=30", "--matches11=1", "--seed=7", "--jobs=3",
                                   "--real-time", "--out=out")
        self.assertEqual(result.returncode, 0, result.stderr)
        out = os.path.join(self.folder, "out")
        with open(self.calls) as file:
            calls = file.read().splitlines()
        real = f"--real={self.server} --field=stock"
        self.assertEqual(calls, [
            f"--matches=2 --duration=30 --team-size=3 --seed=7 --out={out}/practice-3 --jobs=3",
            f"--matches=1 --duration=120 --team-size=11 --seed=7 --out={out}/practice-11 --jobs=3",
            f"--matches=2 --duration=30 --team-size=3 --seed=7 --out={out}/real-3 {real} "
            f"--jobs=3 --real-time",
            f"--matches=1 --duration=120 --team-size=11 --seed=7 --out={out}/real-11 {real} "
            f"--jobs=3 --real-time",
        ])
        with open(os.path.join(out, "compare.json")) as file:
            groups = json.load(file)["groups"]
        self.assertEqual([g["name"] for g in groups],
                         ["3 against 3", "11 against 11", "all together"])
        self.assertTrue(all(r["ratio"] == 1.0 for g in groups for r in g["rows"]))
        self.assertTrue(os.path.getsize(os.path.join(out, "compare.svg")) > 0)
        self.assertIn(f"picture: {out}/compare.svg", result.stdout)

    def test_series_already_played_compared_again_from_where_the_command_starts(self):
        write_series(os.path.join(self.folder, "p3"), [half(3, falls=2)] * 2)
        write_series(os.path.join(self.folder, "r3"), [half(3, falls=1)] * 2)
        write_series(os.path.join(self.folder, "r11"), [half(11, falls=1)])
        result = self.compare_real("--practice=p3", "--real-results=r3,r11", "--out=again")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertFalse(os.path.exists(self.calls))
        self.assertIn("  falls per player-minute", result.stdout)
        with open(os.path.join(self.folder, "again", "compare.json")) as file:
            comparison = json.load(file)
        self.assertEqual([f["folder"] for f in comparison["series"]["real"]],
                         [os.path.join(self.folder, "r3"), os.path.join(self.folder, "r11")])
        self.assertEqual(rows(comparison["groups"][0])["falls_per_player_minute"]["ratio"], 2.0)


if __name__ == "__main__":
    unittest.main()

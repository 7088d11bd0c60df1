import json
import os
import subprocess
import sys
import tempfile
import unittest

from series.aggregate import aggregate, decide, match_record, paired_differences, summarise
from series.jobs import Job, job_list, read_jobs, read_results
from toolkit.stats import mean_interval, signed_rank_p

HERE = os.path.dirname(os.path.abspath(__file__))

DATA = os.path.join(HERE, "data")


def player(team, unum, falls=0, getups=0, late=0, malformed=0, slowest=1.0):
    return {"team": team, "unum": unum, "falls": falls, "getups": getups, "late_answers": late,
            "malformed": malformed, "slowest_answer_ms": slowest}


def summary(left, right, teams=("A", "B"), goals=(), players=(), duration=120.0):
    return {"score": {"left": left, "right": right}, "teams": {"left": teams[0], "right": teams[1]},
            "goals": [{"team": t, "game_time": g} for t, g in goals], "players": list(players),
            "duration": duration, "wall_time": 2.0, "stop": "time"}


class StatisticsTest(unittest.TestCase):
    def test_mean_with_its_95_percent_t_interval(self):
        cases = [
            # values, mean, low, high (t(0.975, 3) = 3.1824)
            ([1, -1, 2, 0], 0.5, -1.5543, 2.5543),
            ([2, 2, 2], 2.0, 2.0, 2.0),
            ([0, 1], 0.5, -5.8531, 6.8531),
        ]
        for values, mean, low, high in cases:
            with self.subTest(values=values):
                interval = mean_interval(values)
                self.assertAlmostEqual(interval["mean"], mean, places=4)
                self.assertAlmostEqual(interval["low"], low, places=3)
                self.assertAlmostEqual(interval["high"], high, places=3)

    def test_no_interval_from_one_match(self):
        self.assertEqual(mean_interval([3.0]), {"mean": 3.0, "low": None, "high": None})

    def test_signed_rank_p_values(self):
        cases = [
            # goal differences, lowest and highest p expected
            ([0] * 20, 1.0, 1.0),             # all drawn: nothing to tell them apart
            ([1, -1] * 10, 0.9, 1.0),         # as many wins as losses
            ([1] * 10 + [0] * 10, 0.0, 0.01),  # won half, never lost
            ([-2, -1, -1, -3, -1, -1, -2, -1], 0.0, 0.02),
            ([1, 0, 0, -1, 2, 0, 0, 0, -1, 0], 0.5, 1.0),
        ]
        for differences, low, high in cases:
            with self.subTest(differences=differences):
                p = signed_rank_p(differences)
                self.assertGreaterEqual(p, low)
                self.assertLessEqual(p, high)


class MatchRecordTest(unittest.TestCase):
    def test_counts_from_a_side_whichever_side_it_played(self):
        cases = [
            # job, summary, goals for A, against, result, first goal by
            (Job(1, 1, "A", "B"), summary(2, 1, ("A", "B"), [("right", 10), ("left", 30)]),
             2, 1, "win", "B"),
            (Job(2, 2, "B", "A"), summary(2, 1, ("B", "A"), [("right", 10)]), 1, 2, "loss", "A"),
            # the server's names decide, not the job list
            (Job(3, 3, "A", "B"), summary(0, 3, ("B", "A"), [("right", 50)]), 3, 0, "win", "A"),
            # teams not named (both sides unregistered): the job list decides
            (Job(4, 4, "B", "A"), summary(1, 1, ("", ""), [("left", 5)]), 1, 1, "draw", "B"),
        ]
        for job, match, goals_for, against, result, first_by in cases:
            with self.subTest(match=job.match):
                record = match_record(job, match)
                self.assertEqual((record["goals_for"], record["goals_against"]), (goals_for, against))
                self.assertEqual(record["goal_difference"], goals_for - against)
                self.assertEqual(record["result"], result)
                self.assertEqual(record["first_goal"]["by"], first_by)

    def test_a_goalless_match_has_no_first_goal(self):
        self.assertIsNone(match_record(Job(1, 1, "A", "B"), summary(0, 0))["first_goal"])

    def test_rates_per_player_minute_and_the_slowest_answer(self):
        players = [player("left", 1, falls=3, getups=2, late=1), player("left", 2, falls=3, slowest=7.5),
                   player("right", 1, malformed=4, slowest=30.0)]
        records = [match_record(Job(1, 1, "A", "B"), summary(0, 0, players=players)),
                   match_record(Job(2, 2, "B", "A"), summary(0, 0, ("B", "A"), players=players))]
        totals = summarise(records)["entrants"]
        # A: two players for 2 minutes in match 1, one player for 2 minutes in match 2.
        self.assertAlmostEqual(totals["A"]["falls_per_player_minute"], 6 / 6)
        self.assertAlmostEqual(totals["A"]["getups_per_player_minute"], 2 / 6)
        self.assertEqual((totals["A"]["late_answers"], totals["A"]["malformed"]), (1, 4))
        self.assertEqual(totals["A"]["slowest_answer"], {"ms": 30.0, "match": 2, "unum": 1})
        self.assertEqual(totals["B"]["slowest_answer"], {"ms": 30.0, "match": 1, "unum": 1})

    def test_a_team_that_never_came_has_no_rates(self):
        record = match_record(Job(1, 1, "A", "B"), summary(0, 0, ("A", ""), players=[player("left", 1)]))
        self.assertIsNone(summarise([record])["entrants"]["B"]["falls_per_player_minute"])


class DecisionTest(unittest.TestCase):
    LABELS = {"A": "new", "B": "old"}

    def decision(self, scores):
        jobs = job_list(len(scores))
        results = {}
        for job, (a, b) in zip(jobs, scores):
            left, right = (a, b) if job.left == "A" else (b, a)
            results[job.match] = summary(left, right, (job.left, job.right))
        return aggregate(jobs, results, self.LABELS, ab=True)["decision"]

    def test_a_clear_winner_is_named(self):
        for scores, better in [([(2, 0)] * 8 + [(1, 1)] * 4, "A"), ([(0, 1)] * 12, "B")]:
            with self.subTest(better=better):
                decision = self.decision(scores)
                self.assertEqual(decision["better"], better)
                self.assertLess(decision["p_value"], 0.05)
                worse = "B" if better == "A" else "A"
                self.assertIn(f"{better} ({self.LABELS[better]}) is better than "
                              f"{worse} ({self.LABELS[worse]})", decision["line"])

    def test_even_results_find_no_difference(self):
        decision = self.decision([(1, 0), (0, 1), (2, 2), (0, 0), (1, 2), (2, 1)] * 3)
        self.assertIsNone(decision["better"])
        self.assertIn("no difference found between A (new) and B (old)", decision["line"])
        self.assertIn("Wilcoxon signed-rank test on 9 pairs of matches with sides swapped p = ",
                      decision["line"])
        self.assertEqual(decision["line"].count("\n"), 0)

    def test_an_advantage_of_the_side_alone_is_no_difference(self):
        # The left team wins every match 2:0, whoever plays there.
        jobs = job_list(20)
        series = aggregate(jobs, {j.match: summary(2, 0, (j.left, j.right)) for j in jobs},
                           self.LABELS, ab=True)
        self.assertEqual(series["summary"]["sides"], {"left_wins": 20, "right_wins": 0, "draws": 0})
        self.assertEqual(series["decision"]["p_value"], 1.0)
        self.assertIsNone(series["decision"]["better"])

    def test_pairs_are_matches_2k_1_and_2k_on_swapped_sides(self):
        cases = [
            # (match, A's goals, B's goals) present, pair sums A-B
            ([(1, 2, 0), (2, 0, 1), (3, 1, 1), (4, 3, 0)], [1, 3]),
            ([(1, 2, 0), (3, 1, 1), (4, 3, 0)], [3]),     # match 2 missing: no pair 1
            ([(1, 2, 0), (2, 0, 1), (3, 4, 0)], [1]),     # odd count: the last one is alone
        ]
        jobs = {j.match: j for j in job_list(4)}
        for present, sums in cases:
            with self.subTest(present=present):
                records = []
                for match, a, b in present:
                    job = jobs[match]
                    left, right = (a, b) if job.left == "A" else (b, a)
                    records.append(match_record(job, summary(left, right, (job.left, job.right))))
                self.assertEqual(paired_differences(records), sums)

    def test_the_line_gives_the_record_and_the_interval(self):
        records = [match_record(j, summary(1, 0, (j.left, j.right))) for j in job_list(4)]
        line = decide(records, summarise(records), self.LABELS)["line"]
        self.assertIn("A won 2, drew 0, lost 2 of 4", line)
        self.assertIn("goal difference A-B +0.00 per match (95 % CI", line)


class RecordedSeriesTest(unittest.TestCase):
    """Ten halves of an A/B series of the player against itself (22 players, noise on), the
    practice server's summaries as they came (the beams left out)."""

    JOBS = os.path.join(DATA, "ab_self_jobs.tsv")
    RESULTS = os.path.join(DATA, "ab_self_matches.jsonl")

    def series(self):
        with open(self.JOBS) as jobs, open(self.RESULTS) as results:
            return aggregate(read_jobs(jobs.read()), read_results(results.read()),
                             {"A": "HEAD", "B": "HEAD"}, ab=True)

    def test_the_figures_of_the_series(self):
        series = self.series()
        s = series["summary"]
        # Scores read off the summaries by hand, A's goals first: 2:0 0:2 3:0 0:0 1:0 0:1 1:0
        # 0:2 2:0 1:0; the left team won all but match 4 (0:0) and match 10 (the right's 1:0).
        self.assertEqual((s["wins"], s["draws"], s["losses"]), (6, 1, 3))
        self.assertEqual((s["goals_for"], s["goals_against"]), (10, 5))
        self.assertEqual(s["sides"], {"left_wins": 8, "right_wins": 1, "draws": 1})
        self.assertAlmostEqual(s["goal_difference"]["mean"], 0.5)
        self.assertEqual(s["first_goal"]["matches_with_goals"], 9)
        self.assertAlmostEqual(s["first_goal"]["median_game_time"], 132.6)
        self.assertEqual(paired_differences(series["matches"]), [0, 3, 0, -1, 3])
        self.assertEqual(s["entrants"]["A"]["falls_per_player_minute"], 0.0)
        self.assertEqual(s["entrants"]["B"]["late_answers"], 3)  # match 4, players 8, 9, 11
        self.assertEqual(s["entrants"]["A"]["late_answers"], 0)
        self.assertEqual(s["entrants"]["A"]["slowest_answer"], {"ms": 1283.03, "match": 7, "unum": 1})
        self.assertEqual(s["entrants"]["B"]["slowest_answer"], {"ms": 1137.84, "match": 4, "unum": 11})
        self.assertIsNone(series["decision"]["better"])

    def test_the_command_writes_the_files_and_says_it_in_lines(self):
        with tempfile.TemporaryDirectory() as out:
            result = subprocess.run(
                [sys.executable, "-m", "series.aggregate", "--jobs", self.JOBS,
                 "--results", self.RESULTS, "--out", out, "--a", "HEAD", "--b", "HEAD", "--ab"],
                capture_output=True, text=True)
            self.assertEqual(result.returncode, 0, result.stderr)
            with open(os.path.join(out, "series.json")) as file:
                written = json.load(file)
            self.assertEqual(len(written["matches"]), 10)
            with open(os.path.join(out, "series.svg")) as file:
                self.assertIn("<svg", file.read(2000))
        lines = result.stdout.splitlines()
        self.assertEqual(lines[0], "series: 10 matches on practice, A (HEAD) against B (HEAD)")
        self.assertTrue(lines[-1].startswith("A/B: no difference found between A (HEAD) and B (HEAD)"))


class ResultsTest(unittest.TestCase):
    def test_bad_record_lines_are_refused_with_their_number(self):
        for line in ("not json", '{"summary": {}}', "[1, 2]"):
            with self.subTest(line=line):
                with self.assertRaisesRegex(ValueError, "line 2"):
                    read_results('{"match": 1, "summary": {}}\n' + line + "\n")

    def test_matches_without_a_result_are_listed_and_left_out(self):
        jobs = job_list(3)
        series = aggregate(jobs, {2: summary(1, 0, ("B", "A"))}, {"A": "a", "B": "b"}, ab=False)
        self.assertEqual(series["missing"], [1, 3])
        self.assertEqual(series["summary"]["matches"], 1)
        self.assertEqual(series["summary"]["losses"], 1)
        self.assertNotIn("decision", series)


if __name__ == "__main__":
    unittest.main()

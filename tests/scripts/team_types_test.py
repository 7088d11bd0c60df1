"""The team's robot types: the default table, --types lists, and start-team's refusal."""

import os
import subprocess
import sys
import tempfile
import unittest

from toolkit import team_types

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


class Rules(unittest.TestCase):
    def test_the_default_team_keeps_the_stock_rules(self):
        types = [team_types.TEAM_TYPES[n] for n in range(1, 12)]
        self.assertIsNone(team_types.problem(types))
        self.assertGreaterEqual(len(set(types)), 3)
        self.assertEqual(team_types.TEAM_TYPES[1], 0, "the goalkeeper's motions were made on type 0")

    def test_lists_as_a_stock_server_judges_them(self):
        cases = [
            # measured on a stock server: 7 of a type, then 2 of another, are all taken
            ("0,0,0,0,0,0,0,1,1,2,2", None),
            ("1,1,1,1,1,2,2,2,2,3,4", None),
            ("0,0,0,0,0,0,0,0,1,2,3", "8 robots of one type"),
            ("0,0,0,0,0,0,0,1,1,1,2", "10 robots of two types"),
            ("0,0,0,0,0,1,1,1,1,1,2", "10 robots of two types"),
            ("0,0,0,0,1,1,1,2,2,3,5", "outside 0 to 4"),
            ("0,1,2", "3 types for 11"),
        ]
        for text, expected in cases:
            with self.subTest(text):
                why = team_types.problem(team_types.parse(text))
                if expected is None:
                    self.assertIsNone(why)
                else:
                    self.assertIn(expected, why)

    def test_the_command_line_prints_or_refuses_in_one_line(self):
        def run(*args):
            return subprocess.run([sys.executable, "-m", "toolkit.team_types", *args],
                                  capture_output=True, text=True)

        printed = run()
        self.assertEqual(printed.returncode, 0)
        self.assertEqual(printed.stdout, "0 0 0 0 0 2 0 2 0 4 4\n")
        for bad in ("0,0,0,0,0,0,0,0,1,2,3", "a,b", ""):
            with self.subTest(bad):
                refused = run(bad)
                self.assertEqual(refused.returncode, 2)
                self.assertEqual(refused.stdout, "")
                self.assertEqual(refused.stderr.count("\n"), 1, refused.stderr)
                self.assertIn("bad --types value", refused.stderr)


class StartTeam(unittest.TestCase):
    def test_a_list_that_breaks_the_rules_starts_nothing(self):
        with tempfile.TemporaryDirectory() as logs:
            result = subprocess.run(
                [os.path.join(ROOT, "scripts", "start-team"), "127.0.0.1",
                 "--team=Refused_%d" % os.getpid(), "--types=0,0,0,0,0,0,0,0,0,0,0"],
                capture_output=True, text=True, cwd=logs, timeout=60)
        self.assertEqual(result.returncode, 2)
        self.assertIn("11 robots of one type", result.stderr)
        self.assertEqual(result.stderr.count("\n"), 1, result.stderr)
        self.assertFalse(os.path.exists(os.path.join(ROOT, "logs", "Refused_%d.pids" % os.getpid())))


if __name__ == "__main__":
    unittest.main()

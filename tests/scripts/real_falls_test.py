"""scripts/real-falls: falls and standing time shared out by situation, on synthetic frames."""

import json
import os
import subprocess
import tempfile
import unittest

from toolkit import real_falls

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
SCRIPT = os.path.join(ROOT, "scripts", "real-falls")

DT = 0.04


def robot(team, unum, x, y=0.0, heading=0.0, tilt=0.0):
    return {"team": team, "unum": unum, "pos": [x, y, 0.3], "heading": heading, "tilt": tilt}


def frames(rows, mode="PlayOn", ball=(10.0, 10.0)):
    """One frame per row of robots, DT apart."""
    return [("match", {"time": k * DT, "play_mode": mode, "ball": list(ball) + [0.04],
                       "robots": row}) for k, row in enumerate(rows)]


class Situations(unittest.TestCase):
    def tally_of(self, rows, **kwargs):
        return real_falls.tally(iter(frames(rows, **kwargs)))

    def test_a_fall_counts_in_the_situation_just_before_it(self):
        still = [robot("left", 1, 0.0)]
        cases = [
            # the robot's frames before its fall, with whoever stands beside it; its situation;
            # the robots in it (each one's time counts)
            ([[robot("left", 1, 0.0), robot("right", 3, 0.3)]] * 5, "near an opponent", 2),
            ([[robot("left", 1, 0.0), robot("left", 2, 0.0, 0.4)]] * 5, "near a team-mate", 2),
            ([[robot("left", 1, 0.01 * k)] for k in range(5)], "walking", 1),
            ([[robot("left", 1, 0.0, heading=5.0 * k)] for k in range(5)], "turning", 1),
            ([still] * 5, "standing", 1),
        ]
        for before, expected, robots in cases:
            with self.subTest(expected):
                falls, seconds = self.tally_of(before + [[robot("left", 1, 0.0, tilt=80)]])
                self.assertEqual({k: v for k, v in falls.items() if v}, {expected: 1})
                self.assertAlmostEqual(seconds[expected], 4 * DT * robots)

    def test_falling_again_soon_after_standing_up_and_at_the_ball(self):
        rows = ([[robot("left", 1, 0.0, tilt=90)]] * 3 + [[robot("left", 1, 0.0, tilt=10)]] * 10
                + [[robot("left", 1, 0.0, tilt=70)]])
        falls, _ = self.tally_of(rows)
        self.assertEqual(falls["after a get-up"], 1)
        # Sitting up on the way from the back to the front is upright but low: no get-up, and
        # the roll onto the front is no second fall.
        sitting = dict(robot("left", 1, 0.0, tilt=10), pos=[0.0, 0.0, 0.15])
        rows = ([[robot("left", 1, 0.0, tilt=90)]] * 3 + [[sitting]] * 10
                + [[robot("left", 1, 0.0, tilt=90)]])
        falls, _ = self.tally_of(rows)
        self.assertEqual(sum(falls.values()), 1)
        falls, _ = self.tally_of([[robot("left", 1, 0.0)]] * 3 + [[robot("left", 1, 0.0, tilt=70)]],
                                 ball=(0.2, 0.0))
        self.assertEqual(falls["at the ball"], 1)

    def test_a_get_up_late_in_one_match_says_nothing_of_the_next(self):
        # Both matches' clocks start at 0: a get-up at 0.4 s in the first must not make the
        # second's first seconds "after a get-up".
        first = [[robot("left", 1, 0.0, tilt=90)]] * 10 + [[robot("left", 1, 0.0)]] * 8
        second = [[robot("left", 1, 0.01 * k)] for k in range(8)]
        paired = ([("first", f) for _, f in frames(first)]
                  + [("second", f) for _, f in frames(second)])
        _, seconds = real_falls.tally(iter(paired))
        self.assertAlmostEqual(seconds["walking"], 7 * DT)

    def test_nothing_counts_before_the_kick_off_and_lying_is_no_exposure(self):
        before = frames([[robot("left", 1, 0.0, tilt=80)]] * 5, mode="BeforeKickOff")
        after = [(path, dict(f, time=f["time"] + 1)) for path, f in
                 frames([[robot("left", 1, 0.0, tilt=80)]] * 5)]
        falls, seconds = real_falls.tally(iter(before + after))
        self.assertEqual(sum(falls.values()), 0)  # lying at the kick-off: it fell before
        self.assertEqual(sum(seconds.values()), 0)
        # Fallen before the kick-off and up again: its fall after that counts.
        up = [(path, dict(f, time=f["time"] + 2)) for path, f in
              frames([[robot("left", 1, 0.0)]] * 5 + [[robot("left", 1, 0.0, tilt=80)]])]
        falls, _ = real_falls.tally(iter(before + after + up))
        self.assertEqual(sum(falls.values()), 1)

    def test_the_command_reads_recorded_lines_and_says_each_situation(self):
        with tempfile.NamedTemporaryFile("w", suffix=".jsonl", delete=False) as f:
            f.write('{"env": {}}\n')
            for _, frame in frames([[robot("left", 1, 0.0)]] * 3 + [[robot("left", 1, 0.0, tilt=70)]]):
                f.write(json.dumps(frame) + "\n")
            f.write('{"time": 1.0, "robo')  # cut short when the recording stopped
        result = subprocess.run([SCRIPT, f.name], capture_output=True, text=True)
        os.remove(f.name)
        self.assertEqual(result.returncode, 0, result.stderr)
        lines = result.stdout.splitlines()
        self.assertEqual([line.split("  ")[0] for line in lines],
                         list(real_falls.SITUATIONS) + ["all"])
        self.assertIn("standing             1 falls", lines[-2])
        missing = subprocess.run([SCRIPT, "/nonexistent.jsonl"],
                                 capture_output=True, text=True)
        self.assertEqual(missing.returncode, 1)
        self.assertEqual(missing.stderr.count("\n"), 1)


if __name__ == "__main__":
    unittest.main()

"""The kick scenario's judging (toolkit/scenarios.py): a shot is the ball's fastest touch and
where the ball came to rest after it, not a nudge while the striker lines up."""

import math
import os
import tempfile
import unittest

from toolkit import real_check, scenarios

SPOT = (0.0, 0.0)
STANDING = {"team": "left", "unum": 3, "pos": [-0.25, 0.05, 0.3], "tilt": 2.0, "heading": 0.0,
            "forward_z": 0.0}


def frames(ball_at):
    """Frames every 0.04 s for 8 s, the ball where ball_at(t) puts it, the striker standing."""
    return [{"time": 0.04 * i, "play_mode": "PlayOn", "ball": list(ball_at(0.04 * i)) + [0.042],
             "robots": [STANDING]} for i in range(200)]


def rolled(t0, distance, heading=0.0):
    """A ball still until t0, then rolling `distance` m along `heading` degrees, slowing as the
    real one does (its speed decays at 1.06 a second)."""
    def at(t):
        gone = distance * (1 - math.exp(-1.06 * max(0.0, t - t0)))
        a = math.radians(heading)
        return gone * math.cos(a), gone * math.sin(a)
    return at


class KickJudging(unittest.TestCase):
    def test_the_shot_is_the_fastest_touch_and_where_the_ball_came_to_rest(self):
        # (what, ball path, travel, side error in degrees, seconds to the touch or None)
        nudge_then_kick = lambda t: (0.1 * min(1.0, max(0.0, t - 0.2) / 0.2), 0.0) \
            if t < 3.0 else (0.1 + rolled(3.0, 2.0)(t)[0], 0.0)
        cases = [
            ("a straight kick", rolled(0.8, 2.5), 2.5, 0.0, 0.8),
            ("a kick 20 degrees off the aim", rolled(0.8, 2.0, 20.0), 2.0 * math.cos(
                math.radians(20)), 20.0, 0.8),
            ("a nudge while lining up, then the kick", nudge_then_kick, 2.1, 0.0, 3.0),
            ("never touched", lambda t: SPOT, 0.0, 0.0, None),
        ]
        for what, path, travel, side, time in cases:
            with self.subTest(what):
                judged = scenarios.judge_kick(frames(path), SPOT, 0.0, 3)
                self.assertAlmostEqual(judged["travel"], travel, delta=0.05)
                self.assertAlmostEqual(judged["side"], side, delta=0.5)
                if time is None:
                    self.assertIsNone(judged["time"])
                else:
                    self.assertAlmostEqual(judged["time"], time, delta=0.1)
                self.assertEqual(judged["falls"], 0)


class KicksPlayed(unittest.TestCase):
    """A shot the striker walked on, without starting its kick motion, is told apart: its log
    says which shots were kicks."""

    def test_kicks_are_counted_from_the_players_log(self):
        with tempfile.TemporaryDirectory() as folder:
            log = os.path.join(folder, "player-3.log")
            self.assertEqual(scenarios.kicks_started(log), 0)  # no log yet
            with open(log, "w") as f:
                f.write("walk request (0.1, 0, 0) refused: x\nkick: right foot\n"
                        "the ball: kick: not at the line's start\nkick: left foot\n")
            self.assertEqual(scenarios.kicks_started(log), 2)

    def test_the_summary_says_how_many_shots_were_kicks(self):
        shot = {"travel": 1.0, "side": 0.0, "time": 0.5, "falls": 0}
        line = real_check.kick_summary([dict(shot, kicked=True), dict(shot, kicked=False)], [])
        self.assertIn("(1.0k 1.0; k: kicked)", line)
        self.assertIn("2/2 touched, 1 kicked (the rest walked on)", line)


if __name__ == "__main__":
    unittest.main()

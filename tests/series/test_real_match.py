import json
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "series"))
from real_match import GroundTruth  # noqa: E402


def frame(time, mode="PlayOn", score=(0, 0), robots=()):
    return {"time": time, "half": 1, "play_mode": mode, "score": list(score), "teams": ["A", "B"],
            "ball": [0, 0, 0.04], "robots": [
                {"team": team, "unum": unum, "pos": [x, 0.0, 0.3], "heading": 0.0, "tilt": tilt}
                for team, unum, x, tilt in robots]}


def truth_of(frames):
    truth = GroundTruth()
    for f in frames:
        truth.feed(f)
    return truth.summary(1.0, "time")


class GroundTruthTest(unittest.TestCase):
    def test_falls_and_getups_from_the_tilt(self):
        cases = [
            # tilts of one robot after the kick-off, falls, get-ups
            ([0, 10, 70, 89, 50, 20, 2], 1, 1),   # fell, got up
            ([0, 59, 45, 59, 0], 0, 0),           # wobbled, never past 60 degrees
            ([0, 61, 35, 61, 29, 61], 2, 1),      # a get-up needs under 30: one, then down again
            ([80, 90, 85], 1, 0),                 # lying from the kick-off on: one fall
        ]
        for tilts, falls, getups in cases:
            with self.subTest(tilts=tilts):
                frames = [frame(0.0, "KickOff_Left", robots=[("left", 2, 0.0, 0.0)])]
                frames += [frame(1.0 + i, robots=[("left", 2, 0.0, t)]) for i, t in enumerate(tilts)]
                player = truth_of(frames)["players"][0]
                self.assertEqual((player["falls"], player["getups"]), (falls, getups))

    def test_nothing_is_counted_before_the_kick_off(self):
        frames = [frame(0.0, "BeforeKickOff", robots=[("right", 1, 0.0, t)]) for t in (0, 85, 0, 80)]
        frames.append(frame(0.0, "KickOff_Left", robots=[("right", 1, 0.0, 80)]))
        player = truth_of(frames)["players"][0]
        self.assertEqual((player["falls"], player["getups"]), (0, 0))

    def test_goals_from_the_score_with_their_time(self):
        frames = [frame(0.0, "BeforeKickOff"), frame(0.0, "KickOff_Left"),
                  frame(40.2, "Goal_Left", (1, 0)), frame(41.0, "Goal_Left", (1, 0)),
                  frame(95.5, "Goal_Right", (1, 1)), frame(120.0, "PlayOn", (1, 1))]
        summary = truth_of(frames)
        self.assertEqual([(g["team"], g["game_time"]) for g in summary["goals"]],
                         [("left", 40.2), ("right", 95.5)])
        self.assertEqual(summary["score"], {"left": 1, "right": 1})
        self.assertEqual(summary["teams"], {"left": "A", "right": "B"})
        self.assertEqual(summary["duration"], 120.0)

    def test_distance_walked_only_standing_and_after_the_kick_off(self):
        frames = [frame(0.0, "BeforeKickOff", robots=[("left", 3, -5.0, 0)]),
                  frame(0.0, "KickOff_Left", robots=[("left", 3, -3.0, 0)]),
                  frame(1.0, robots=[("left", 3, -2.0, 0)]),
                  frame(2.0, robots=[("left", 3, -1.5, 80)]),  # slid while falling
                  frame(3.0, robots=[("left", 3, -1.0, 10)]),
                  frame(4.0, robots=[("left", 3, -0.5, 10)])]
        self.assertAlmostEqual(truth_of(frames)["players"][0]["distance"], 1.5)

    def test_a_recorded_real_match(self):
        # One robot a team; the left one lay from before the kick-off to the end.
        with open(os.path.join(HERE, "data", "real_monitor_1v1.jsonl")) as file:
            summary = truth_of(json.loads(line) for line in file)
        self.assertEqual(summary["teams"], {"left": "A", "right": "B"})
        self.assertEqual(summary["score"], {"left": 0, "right": 0})
        self.assertAlmostEqual(summary["duration"], 150.155)
        by_side = {p["team"]: p for p in summary["players"]}
        self.assertEqual(sorted(by_side), ["left", "right"])
        self.assertEqual((by_side["left"]["falls"], by_side["left"]["getups"]), (0, 0))
        self.assertTrue(by_side["left"]["fallen"])
        self.assertEqual((by_side["right"]["falls"], by_side["right"]["getups"]), (0, 0))
        self.assertEqual(by_side["right"]["name"], "B")


if __name__ == "__main__":
    unittest.main()

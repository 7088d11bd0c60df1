"""Every tool's figures from the same recorded real frames, through toolkit.ground_truth's one
definition of standing, a fall, a get-up, the time down and the distance walked.

The frames (tests/scripts/data, rcssserver3d 0.7.2, January 2027): real_match_3v3 is a 90 s
match of three against three as toolkit/real_match.py recorded it (--record, a line every
0.2 s); real_drops holds the goalkeeper's eight drops of a real-check round (a frame every
0.04 s)."""

import gzip
import io
import json
import os
import unittest

from optimize import fitness
from toolkit import ground_truth as gt
from toolkit import real_falls, replay_from_monitor
from toolkit.scenarios import series_of

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data")


def recorded(name):
    with gzip.open(os.path.join(DATA, name), "rt") as f:
        return [json.loads(line) for line in f]


def series(frames, team, unum):
    return [(f["time"], r) for f in frames for r in [gt.robot(f, unum, team)] if r is not None]


class RecordedMatch(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.frames = recorded("real_match_3v3.jsonl.gz")
        truth = gt.MatchTruth()
        for frame in cls.frames:
            truth.feed(frame)
        cls.players = {(p["team"], p["unum"]): p for p in truth.summary(0.0, "time")["players"]}
        # Every robot stood at the kick-off: a series from there starts where the match's does.
        start = next(i for i, f in enumerate(cls.frames) if gt.after_kick_off(f))
        cls.from_kick_off = cls.frames[start:]

    def test_the_series_summary(self):
        # (falls, get-ups, longest time down, metres walked) per player, as the match's record
        # has them.
        expected = {
            ("left", 1): (0, 0, 0.0, 4.444), ("left", 2): (1, 1, 3.8, 10.661),
            ("left", 3): (2, 2, 9.0, 8.861), ("right", 1): (0, 0, 0.0, 4.347),
            ("right", 2): (2, 1, 6.2, 11.252), ("right", 3): (5, 4, 8.4, 9.628),
        }
        self.assertEqual({key: (p["falls"], p["getups"], p["longest_lying"], p["distance"])
                          for key, p in self.players.items()}, expected)

    def test_real_check_and_the_optimiser_judge_each_player_as_the_series_does(self):
        for key, player in self.players.items():
            with self.subTest(player=key):
                s = series(self.from_kick_off, *key)
                self.assertEqual(gt.count_falls(s), player["falls"])
                self.assertAlmostEqual(gt.time_down(s), player["longest_lying"], places=2)
                self.assertAlmostEqual(gt.distance_walked(s), player["distance"], places=3)

    def test_real_falls_counts_the_series_falls(self):
        falls, _ = real_falls.tally(("match", f) for f in self.frames if "robots" in f)
        self.assertEqual(sum(falls.values()), sum(p["falls"] for p in self.players.values()))

    def test_the_replay_marks_the_series_falls_and_get_ups(self):
        out = io.StringIO()
        builder = replay_from_monitor.ReplayBuilder(out)
        for frame in self.frames:
            builder.add(frame)
        builder.finish()
        events = json.loads(out.getvalue())["events"]
        for kind, figure in (("fall", "falls"), ("getup", "getups")):
            with self.subTest(kind):
                self.assertEqual(sum(e["type"] == kind for e in events),
                                 sum(p[figure] for p in self.players.values()))


class RecordedDrops(unittest.TestCase):
    def test_real_check_and_the_getup_search_judge_the_drops_alike(self):
        frames = recorded("real_drops.jsonl.gz")
        s = series_of(frames, 1)
        # Each drop from the frame before the lift (the move to 3 m) to the next one.
        lifts = [i for i in range(1, len(s)) if s[i][1]["pos"][2] > 2.5 >= s[i - 1][1]["pos"][2]]
        drops = [gt.judge_drop(s[i - 1:j]) for i, j in zip(lifts, lifts[1:] + [len(s)])]
        self.assertEqual([(d["kind"], d["getup_time"]) for d in drops], [
            ("side", 7.52), ("side", 5.36), ("front", 8.48), ("front", 4.24), ("back", 6.88),
            ("back", 6.48), ("back", 6.72), ("side", 8.4)])
        self.assertEqual(gt.summary_of_drops(drops), "8/8 stood (100 %), get-up time median "
                         "6.8 s, max 8.5 s, longest lying 7.4 s")
        self.assertAlmostEqual(fitness.getup_cost(drops), 6.76)


if __name__ == "__main__":
    unittest.main()

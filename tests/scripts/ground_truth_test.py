"""Judging of ground-truth series (toolkit/ground_truth.py); needs no server."""

import math
import unittest

from toolkit import ground_truth as gt

STEP = 0.02


def body(z, tilt, x=0.0, y=0.0, forward_z=0.0):
    return {"team": "left", "unum": 1, "pos": [x, y, z], "heading": 0.0, "tilt": tilt,
            "forward_z": forward_z}


def series(*stretches):
    """Samples 20 ms apart from (seconds, z, tilt[, forward_z]) stretches."""
    out, t = [], 0.0
    for seconds, z, tilt, *forward_z in stretches:
        for _ in range(int(round(seconds / STEP))):
            out.append((round(t, 2), body(z, tilt, forward_z=forward_z[0] if forward_z else 0.0)))
            t += STEP
    return out


STANDING = (0.37, 3.0)
LYING = (0.06, 89.0, 0.98)  # on its back
ON_FRONT = (0.07, 91.0, -0.97)
ON_SIDE = (0.1, 88.0, 0.1)
HIGH = (3.0, 2.0)


class JudgeDrop(unittest.TestCase):
    def test_cases(self):
        # (what, stretches, landed, stood, get-up time, longest time down)
        cases = [
            ("lands, lies 4 s, stands",
             [(0.3,) + STANDING, (0.5,) + HIGH, (4.0,) + LYING, (2.0,) + STANDING],
             True, True, 4.0, 3.98),
            ("the frames before the lift shows are skipped (robot still lying from before)",
             [(1.0,) + LYING, (0.5,) + HIGH, (2.0,) + LYING, (2.0,) + STANDING],
             True, True, 2.0, 1.98),
            ("never stands again",
             [(0.5,) + HIGH, (10.0,) + LYING], True, False, None, 9.98),
            ("upright but too low is a squat, not standing: still down",
             [(0.5,) + HIGH, (1.0,) + LYING, (3.0, 0.2, 5.0)], True, False, None, 3.98),
            ("a stand shorter than the hold does not count; the later one does",
             [(0.5,) + HIGH, (1.0,) + LYING, (0.5,) + STANDING, (1.0,) + LYING,
              (1.5,) + STANDING],
             True, True, 2.5, 0.98),
            ("lands on its feet",
             [(0.5,) + HIGH, (2.0,) + STANDING], True, True, 0.0, 0.0),
            ("never lifted", [(3.0,) + LYING], False, False, None, 0.0),
        ]
        for what, stretches, landed, stood, time, lying in cases:
            with self.subTest(what):
                judged = gt.judge_drop(series(*stretches))
                self.assertEqual(judged["landed"], landed)
                self.assertEqual(judged["stood"], stood)
                if time is None:
                    self.assertIsNone(judged["getup_time"])
                else:
                    self.assertAlmostEqual(judged["getup_time"], time, delta=0.03)
                self.assertAlmostEqual(judged["lying"], lying, delta=0.03)


class LandingKind(unittest.TestCase):
    def test_kind_is_how_it_lies_once_it_has_lain_the_hold(self):
        cases = [
            ("on its back", [(0.5,) + HIGH, (3.0,) + LYING, (2.0,) + STANDING], "back"),
            ("on its front", [(0.5,) + HIGH, (3.0,) + ON_FRONT], "front"),
            ("on its side", [(0.5,) + HIGH, (3.0,) + ON_SIDE, (2.0,) + STANDING], "side"),
            ("a bounce onto the front before settling on the back",
             [(0.5,) + HIGH, (0.3,) + ON_FRONT, (3.0,) + LYING], "back"),
            ("rolled from the back onto the front by the get-up: still a back landing",
             [(0.5,) + HIGH, (2.0,) + LYING, (3.0,) + ON_FRONT, (2.0,) + STANDING], "back"),
            ("on its feet", [(0.5,) + HIGH, (3.0,) + STANDING], "feet"),
            ("on its feet, then toppled onto its back", [(0.5,) + HIGH, (1.5,) + STANDING,
                                                       (3.0,) + LYING], "feet"),
            ("a fall after the get-up is not the landing",
             [(0.5,) + HIGH, (2.0,) + ON_FRONT, (1.5,) + STANDING, (3.0,) + LYING], "front"),
            ("never lifted", [(3.0,) + LYING], None),
        ]
        for what, stretches, kind in cases:
            with self.subTest(what):
                self.assertEqual(gt.judge_drop(series(*stretches))["kind"], kind)

    def test_facing_bounds(self):
        for forward_z, kind in [(1.0, "back"), (0.51, "back"), (0.5, "side"), (0.0, "side"),
                                (-0.5, "side"), (-0.51, "front"), (-1.0, "front")]:
            with self.subTest(forward_z=forward_z):
                self.assertEqual(gt.lying_kind(body(0.1, 90, forward_z=forward_z)), kind)


class Play(unittest.TestCase):
    def test_falls_count_stays_on_the_ground_not_flickers(self):
        cases = [
            ("none", [(5.0,) + STANDING], 0),
            ("one, then up", [(1.0,) + STANDING, (2.0,) + LYING, (2.0,) + STANDING], 1),
            ("down past 60 degrees however briefly", [(1.0,) + STANDING, (0.3,) + LYING,
                                                      (1.0,) + STANDING], 1),
            ("two", [(1.0,) + STANDING, (1.0,) + LYING, (1.0,) + STANDING, (1.0,) + LYING], 2),
            ("one that lasts to the end", [(1.0,) + STANDING, (5.0,) + LYING], 1),
            ("one, sitting up between two spells of lying", [(1.0,) + STANDING, (2.0,) + LYING,
                                                            (1.0, 0.15, 10.0), (2.0,) + LYING,
                                                            (1.0,) + STANDING], 1),
        ]
        for what, stretches, falls in cases:
            with self.subTest(what):
                self.assertEqual(gt.count_falls(series(*stretches)), falls)

    def test_distance_ignores_sway_within_a_second(self):
        # Walks 1 m along x in 10 s while swaying 2 cm sideways every cycle: the path through
        # the means of the whole seconds 0 to 9.
        s = [(round(i * STEP, 2), body(0.3, 5, x=i * STEP / 10, y=0.02 * (i % 2)))
             for i in range(501)]
        self.assertAlmostEqual(gt.distance_walked(s), 0.9, delta=0.01)

    def test_robot_is_found_by_team_and_number(self):
        frame = {"robots": [dict(body(0.3, 0), unum=2), dict(body(0.3, 0), unum=2, team="right")]}
        self.assertEqual(gt.robot(frame, 2, "right")["team"], "right")
        self.assertIsNone(gt.robot(frame, 3))


class Sprint(unittest.TestCase):
    @staticmethod
    def walk(still, speed, seconds, lying_from=None):
        """Standing `still` seconds, then walking along x at `speed` with a sway of 3 cm."""
        out, t = [], 0.0
        while t < still + seconds + 1.0:
            moving = max(0.0, t - still)
            down = lying_from is not None and moving >= lying_from
            z, tilt, *facing = LYING if down else STANDING
            r = body(z, tilt, x=speed * moving, forward_z=facing[0] if facing else 0.0,
                     y=0.03 * math.sin(2 * math.pi * t / 0.48) if moving else 0.0)
            out.append((round(t, 2), r))
            t += STEP
        return out

    def test_cases(self):
        # (what, still, speed, falls from, expected: started, m/s, falls; None: not judged)
        cases = [
            ("0.3 m/s after 2 s still", 2.0, 0.3, None, (2.2, 0.3, 0)),
            ("fast", 0.0, 0.7, None, (0.1, 0.7, 0)),
            ("falls after 4 s", 1.0, 0.3, 4.0, (1.2, None, 1)),
            ("never sets off", 12.0, 0.0, None, None),
            ("sets off too late for 10 s", 5.0, 0.3, None, None),
        ]
        for what, still, speed, lying_from, expected in cases:
            with self.subTest(what):
                got = gt.sprint(self.walk(still, speed, 10.0 if expected else 5.0, lying_from),
                                (20.0, 0.0), 10.0)
                if expected is None:
                    self.assertIsNone(got)
                    continue
                started, rate, falls = expected
                self.assertAlmostEqual(got["started"], started, delta=0.1)
                if rate is not None:
                    self.assertAlmostEqual(got["speed"], rate, delta=0.02)
                self.assertEqual(got["falls"], falls)


class Summary(unittest.TestCase):
    def test_line(self):
        results = [{"landed": True, "stood": True, "getup_time": t, "lying": t - 0.5}
                   for t in (4.0, 5.0, 9.0)]
        results.append({"landed": True, "stood": False, "getup_time": None, "lying": 30.0})
        self.assertEqual(gt.summary_of_drops(results),
                         "3/4 stood (75 %), get-up time median 5.0 s, max 9.0 s, "
                         "longest lying 30.0 s")

    def test_line_by_kind_judges_each_kind_by_its_own_target(self):
        def drop(kind, t):
            return {"landed": True, "kind": kind, "stood": t is not None, "getup_time": t,
                    "lying": 1.0}
        results = [drop("back", 6.0), drop("back", 10.0), drop("back", 12.0), drop("back", None),
                   drop("front", 7.9), drop("front", 8.5), drop("feet", 0.0),
                   {"landed": False, "kind": None, "stood": False, "getup_time": None,
                    "lying": 0.0}]
        self.assertEqual(gt.summary_by_kind(results),
                         "back 3/4 stood, median 10.0 s, max 12.0 s, 2/4 within 10 s; "
                         "front 2/2 stood, median 8.2 s, max 8.5 s, 1/2 within 8 s; "
                         "feet 1/1 stood, median 0.0 s, max 0.0 s")
        self.assertEqual(gt.summary_by_kind([drop("side", None)]),
                         "side 0/1 stood, 0/1 within 10 s")


if __name__ == "__main__":
    unittest.main()

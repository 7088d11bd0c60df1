"""The search's costs on synthetic ground truth, and the walk and goal tasks played against a
scripted monitor; needs no server."""

import math
import os
import re
import tempfile
import unittest

import support
from optimize import fitness, tasks
from toolkit import scenarios
from toolkit.monitor import Trainer

STEP = 0.04  # seconds between monitor lines (every second cycle)


def robot(x, y, tilt=2.0, z=0.3):
    return {"team": "left", "unum": 2, "pos": [x, y, z], "heading": 0.0, "tilt": tilt,
            "forward_z": 0.0}


def straight(start, target, speed, seconds, t0=0.0):
    """Samples of a robot walking from start towards target at speed (stopping there)."""
    length = math.dist(start, target)
    out = []
    for i in range(int(round(seconds / STEP)) + 1):
        s = min(1.0, speed * i * STEP / length)
        out.append((round(t0 + i * STEP, 2), robot(start[0] + s * (target[0] - start[0]),
                                                   start[1] + s * (target[1] - start[1]))))
    return out


def lying(series, begin, seconds):
    """The series with the robot lying from `begin` for `seconds`, where it is."""
    return [(t, dict(r, tilt=90.0, pos=[r["pos"][0], r["pos"][1], 0.06]))
            if begin <= t < begin + seconds else (t, r) for t, r in series]


class Walk(unittest.TestCase):
    def test_course_figures(self):
        target = (4.0, 0.0)
        cases = [
            # what, legs, closed, rate, reached, falls
            ("walks 0.2 m/s for 10 s", [(target, straight((0, 0), target, 0.2, 10.0))],
             2.0, 0.2, 0, 0),
            ("stands", [(target, straight((0, 0), target, 0.0, 10.0))], 0.0, 0.0, 0, 0),
            ("walks away", [(target, straight((0, 0), (-1, 0), 0.1, 10.0))], -1.0, -0.1, 0, 0),
            ("reaches the first target, then half way to the second",
             [(target, straight((0, 0), (3.6, 0), 0.3, 12.0)),
              ((3.6, 4.0), straight((3.6, 0), (3.6, 2.0), 0.25, 8.0, 12.0))],
             5.6, 0.28, 1, 0),
            ("falls once, lying 3 s", [(target, lying(straight((0, 0), target, 0.2, 10.0), 4.0,
                                                      3.0))], 2.0, 0.2, 0, 1),
        ]
        for what, legs, closed, rate, reached, falls in cases:
            with self.subTest(what):
                judged = fitness.judge_course(legs)
                self.assertAlmostEqual(judged["closed"], closed, delta=0.01)
                self.assertAlmostEqual(judged["rate"], rate, delta=0.002)
                self.assertEqual(judged["reached"], reached)
                self.assertEqual(judged["falls"], falls)

    def test_cost_is_minus_the_mean_rate_and_a_price_per_fall(self):
        courses = [{"rate": 0.2, "falls": 0}, {"rate": 0.1, "falls": 2}]
        self.assertAlmostEqual(fitness.walk_cost(courses),
                               ((0 - 0.2) + (2 * fitness.WALK_FALL_COST - 0.1)) / 2)

    def test_leg_over(self):
        target = (4.0, 0.0)
        cases = [
            ("on its way", straight((0, 0), target, 0.2, 5.0), 40.0, False),
            ("within reach", straight((0, 0), (3.6, 0), 0.5, 8.0), 40.0, True),
            ("out of leg time", straight((0, 0), target, 0.0, fitness.LEG_SECONDS), 40.0, True),
            ("out of course time", straight((0, 0), target, 0.0, 6.0), 6.0, True),
        ]
        for what, series, left, over in cases:
            with self.subTest(what):
                self.assertEqual(fitness.leg_over(series, target, left), over)

    def test_courses_stay_in_their_box_with_legs_of_their_length(self):
        for round_ in range(3):
            for index in range(fitness.COURSES):
                (x, y, _), targets = fitness.course(round_, index)
                self.assertEqual(fitness.course(round_, index), ((x, y, _), targets))
                points = [(x, y)] + targets
                for a, b in zip(points, points[1:]):
                    self.assertTrue(fitness.inside(b, fitness.COURSE_BOX))
                    lo, hi = fitness.LEG_LENGTH
                    self.assertTrue(lo <= math.dist(a, b) <= hi)
        self.assertNotEqual(fitness.course(0, 0), fitness.course(1, 0))
        self.assertNotEqual(fitness.course(0, 0), fitness.course(0, 1))


class Sprint(unittest.TestCase):
    def test_cost_is_minus_the_mean_speed_a_price_per_fall_and_standing_for_none(self):
        fast, fell = {"speed": 0.4, "falls": 0}, {"speed": 0.1, "falls": 1}
        self.assertAlmostEqual(fitness.sprint_cost([fast, fell, None]),
                               (-0.4 + (fitness.WALK_FALL_COST - 0.1) + 0.0) / 3)

    def test_lanes_are_fixed_by_their_round_and_stay_on_the_field(self):
        self.assertEqual(fitness.sprint_lanes(0), fitness.FIRST_LANES)
        self.assertEqual(fitness.sprint_lanes(2), fitness.sprint_lanes(2))
        self.assertNotEqual(fitness.sprint_lanes(1), fitness.sprint_lanes(2))
        for round_ in range(1, 5):
            lanes = fitness.sprint_lanes(round_)
            self.assertEqual(len(lanes), fitness.SPRINTS)
            self.assertTrue(all(abs(y) <= fitness.LANE_SPREAD for y in lanes))


class RefusedWalks(unittest.TestCase):
    def test_counts_the_refusals_in_every_players_log_and_nothing_else(self):
        logs = {
            "player-2.log": "vandrel: playing on 21x14x2\n"
                            "walk request (x 0, y -0.2, angle 0, step 0.19 s) refused: start "
                            "phase of negative duration\n"
                            "walk request (x 0, y 0.8, angle 0, step 0.19 s) refused: start "
                            "phase of negative duration\n",
            "player-3.log": "walk request (x 0.5, y 0, angle 0, step 0.24 s) refused: walk too "
                            "long\n",
            "monitor.log": "walk request (x 0, y 0, angle 0, step 0.24 s) refused: no\n",
            "player-4.log": "the walk request to x 0 was refused: not a line of the walk\n",
        }
        with tempfile.TemporaryDirectory() as folder:
            self.assertEqual(fitness.refused_walks(folder), 0)
            for name, text in logs.items():
                with open(os.path.join(folder, name), "w") as f:
                    f.write(text)
            self.assertEqual(fitness.refused_walks(folder), 3)


class Getup(unittest.TestCase):
    def test_cost_is_the_mean_time_a_failure_the_limit(self):
        stood = {"stood": True, "getup_time": 4.0}
        down = {"stood": False, "getup_time": None}
        cases = [([stood, stood], 4.0), ([stood, down], (4.0 + fitness.GETUP_FAILURE) / 2),
                 ([down], fitness.GETUP_FAILURE)]
        for drops, cost in cases:
            with self.subTest(drops=drops):
                self.assertAlmostEqual(fitness.getup_cost(drops), cost)

    def test_keys_cost_is_the_mean_time_from_lying_still_a_second_fall_costed(self):
        # Landed 1.5 s before lying still: the keys' cost counts from there.
        stood = {"stood": True, "getup_time": 4.0, "from_still": 2.5, "refell": False}
        refell = dict(stood, refell=True)
        down = {"stood": False, "getup_time": None, "from_still": None, "refell": False}
        cases = [([stood, stood], 2.5),
                 ([stood, refell], 2.5 + fitness.GETUP_REFALL_COST / 2),
                 ([stood, down], (2.5 + fitness.GETUP_FAILURE) / 2),
                 ([down], fitness.GETUP_FAILURE)]
        for drops, cost in cases:
            with self.subTest(drops=drops):
                self.assertAlmostEqual(fitness.getup_keys_cost(drops), cost)

    def test_rounds_turn_the_headings(self):
        self.assertEqual(scenarios.drop_headings(0), scenarios.HEADINGS)
        later = scenarios.drop_headings(1)
        self.assertNotEqual(later, scenarios.HEADINGS)
        self.assertEqual(later, scenarios.drop_headings(1))
        gaps = [(b - a) % 360 for a, b in zip(later, later[1:])]
        for gap in gaps:
            self.assertAlmostEqual(gap, 45.0, delta=0.11)


class Goal(unittest.TestCase):
    def test_outcome(self):
        cases = [
            ("play goes on", "PlayOn", [0, 0], None),
            ("scored", "Goal_Left", [1, 0], "goal"),
            ("own goal", "Goal_Right", [0, 1], "over"),
            ("wide of the goal", "GoalKick_Right", [0, 0], "over"),
            ("over the own line", "CornerKick_Right", [0, 0], "over"),
            ("out at the side", "KickIn_Left", [0, 0], "over"),
        ]
        for what, mode, score, outcome in cases:
            with self.subTest(what):
                frame = {"play_mode": mode, "score": score}
                self.assertEqual(fitness.spot_outcome(frame, [0, 0]), outcome)

    def test_cost(self):
        scored = {"scored": True, "seconds": 12.0, "falls": 1}
        missed = {"scored": False, "seconds": 40.0, "falls": 0}
        self.assertAlmostEqual(fitness.goal_cost([scored]), 12.0 + fitness.GOAL_FALL_COST)
        self.assertAlmostEqual(fitness.goal_cost([scored, missed]), (
            12.0 + fitness.GOAL_FALL_COST + fitness.GOAL_SECONDS + fitness.GOAL_MISS_PENALTY) / 2)

    def test_spots_lie_in_the_opponents_half(self):
        self.assertEqual(fitness.goal_spots(0), fitness.FIRST_SPOTS)
        for round_ in (1, 2, 3):
            spots = fitness.goal_spots(round_)
            self.assertEqual(len(spots), fitness.GOAL_SPOTS)
            for spot in spots:
                self.assertTrue(fitness.inside(spot, fitness.SPOT_BOX))
                self.assertGreater(spot[0], 0)


class Kick(unittest.TestCase):
    def test_cost_of_judged_shots(self):
        # (what, shot as toolkit.scenarios.judge_kick gives it, its cost)
        cases = [
            ("8 m straight, off the foot in 1 s", shot(8.0, 3.0, 1.0), -8.0),
            ("side error within the free degrees", shot(8.0, -10.0, 0.6), -8.0),
            ("20 degrees off", shot(6.0, 20.0, 1.0), -6.0 + 10 * fitness.KICK_SIDE_COST),
            ("3 s to the touch", shot(2.0, 0.0, 3.0), -2.0 + 2 * fitness.KICK_TIME_COST),
            ("a fall", shot(1.0, 0.0, 1.0, falls=1), -1.0 + fitness.KICK_FALL_COST),
            ("never touched", shot(0.0, 0.0, None),
             (fitness.KICK_UNTOUCHED_SECONDS - fitness.KICK_TIME_FREE) * fitness.KICK_TIME_COST),
            ("backwards off the foot", shot(-0.5, 0.0, 1.0), 0.5),
        ]
        for what, judged, cost in cases:
            with self.subTest(what):
                self.assertAlmostEqual(fitness.shot_cost(judged), cost)
        self.assertAlmostEqual(fitness.kick_cost([c[1] for c in cases[:2]]), -8.0)

    def test_every_trial_of_a_round_draws_the_same_spots_and_other_rounds_others(self):
        def spots(round_):
            return [scenarios.kick_spot(draw) for draw in fitness.kick_draws(round_)]
        self.assertEqual(len(spots(0)), fitness.KICK_SHOTS)
        self.assertEqual(spots(0), spots(0))
        self.assertNotEqual(spots(0)[0], spots(1)[0])


def shot(travel, side, time, falls=0):
    return {"travel": travel, "side": side, "time": time, "falls": falls}


class KickTunables(unittest.TestCase):
    def test_the_kick_searches_its_key_poses_and_placing_and_nothing_else(self):
        player = [dict(t, name=name) for t, name in zip(
            support.TABLE * 4, ["walk_step_duration", "use_kick", "kick_range",
                                "ball_aligned_angle", "kick_ball_ahead", "kick_ball_inside",
                                "kick_tolerance_ahead", "kick_tolerance_side",
                                "kick_speed_divisor", "shot_step_duration"])]
        with tempfile.TemporaryDirectory() as build:
            support.stub_player(build, player)
            table = tasks.KickTask.read_table(tasks.Environment(build, None, 0, build))
            motions = tasks.read_table([support.PYTHON, tasks.MAKE_MOTIONS], "make-motions")
        names = [t["name"] for t in table]
        straight = [t["name"] for t in motions if t["name"].startswith("kick_straight_")]
        self.assertGreater(len(straight), 10)
        self.assertEqual(sorted(names), sorted(list(tasks.KICK_PLAYER_TUNABLES) + straight))
        # A trial's values go to make-motions.py and the player apart, the kick switched on.
        motion_values, player_values = tasks.split_kick({t["name"]: t["default"] for t in table})
        self.assertEqual(sorted(motion_values), sorted(straight))
        self.assertEqual(sorted(player_values),
                         sorted(list(tasks.KICK_PLAYER_TUNABLES) + list(tasks.KICK_SWITCHED_ON)))
        self.assertEqual(player_values["use_kick"], 1)


class Sphere(unittest.TestCase):
    def test_bottom_and_corner(self):
        space = support.TABLE
        bottom = {t["name"]: t["min"] + fitness.SPHERE_BOTTOM * (t["max"] - t["min"])
                  for t in space}
        corner = {t["name"]: t["min"] for t in space}
        self.assertAlmostEqual(fitness.sphere(bottom, space), 0.0)
        self.assertAlmostEqual(fitness.sphere(corner, space),
                               len(space) * fitness.SPHERE_BOTTOM ** 2)


class ScriptedMonitor(Trainer):
    """A monitor whose robot 2 walks straight at the ball at `speed`; with `scores`, a ball it
    comes within 0.1 m of goes in. Frames STEP apart; the trainer commands it is sent are kept,
    and take effect `lag` frames late, as a real server's do. Like a real server, it counts a
    goal again when play is set going with that goal's ball still in the net."""

    def __init__(self, speed, scores=False, lag=0):
        self.speed, self.scores, self.lag = speed, scores, lag
        self.time, self.mode, self.score = 0.0, "PlayOn", [0, 0]
        self.robot, self.ball, self.sent, self.last = [0.0, 0.0], [1.0, 0.0], [], None
        self.ball_in_goal, self.pending = False, []

    def send(self, command):
        self.sent.append(command)
        self.pending.append((self.lag, command))

    def apply(self, command):
        numbers = [float(v) for v in re.findall(r"-?\d+(?:\.\d+)?", command.split("(pos")[-1])]
        if command.startswith("(ball"):
            self.ball, self.ball_in_goal = numbers[:2], False
        elif "(move" in command:
            self.robot = [float(v) for v in command.split("(move ")[1].split()[:2]]
        elif command == "(playMode PlayOn)":
            self.mode = "PlayOn"
            if self.ball_in_goal:
                self.goal()

    def goal(self):
        self.score[0] += 1
        self.mode, self.ball_in_goal = "Goal_Left", True

    def next_frame(self):
        self.time += STEP
        due = [c for frames, c in self.pending if frames <= 0]
        self.pending = [(frames - 1, c) for frames, c in self.pending if frames > 0]
        for command in due:
            self.apply(command)
        gap = math.dist(self.robot, self.ball)
        if gap > 1e-9:
            step = min(gap, self.speed * STEP)
            self.robot = [r + step * (b - r) / gap for r, b in zip(self.robot, self.ball)]
        if self.scores and self.mode == "PlayOn" and math.dist(self.robot, self.ball) < 0.1:
            self.goal()
        self.last = {"time": round(self.time, 2), "play_mode": self.mode,
                     "score": list(self.score), "robots": [robot(*self.robot)],
                     "ball": [*self.ball, 0.042]}
        return self.last


class PlayedAgainstAScript(unittest.TestCase):
    def test_walk_goes_from_target_to_target(self):
        monitor = ScriptedMonitor(speed=0.5)
        start, targets = fitness.course(0, 0)
        legs = tasks.WalkTask([]).walk_course(monitor, (start, targets))
        self.assertEqual([target for target, _ in legs], targets[:len(legs)])
        for target, series in legs[:-1]:
            self.assertLess(fitness.distance(series[-1][1], target), fitness.REACHED)
        judged = fitness.judge_course(legs)
        self.assertAlmostEqual(judged["seconds"], fitness.COURSE_SECONDS, delta=0.1)
        self.assertAlmostEqual(judged["rate"], 0.5, delta=0.02)
        balls = [c for c in monitor.sent if c.startswith("(ball")]
        self.assertEqual(len(balls), len(legs))

    def test_goal_times_each_spot(self):
        # With the trainer's commands late, a goal must not count again at the next spot.
        cases = [("scores", 0.5, True, True, (fitness.BEHIND - 0.1) / 0.5),
                 ("stands", 0.0, True, False, fitness.GOAL_SECONDS)]
        for what, speed, scores, scored, seconds in cases:
            for lag in (0, 5):
                with self.subTest(what, lag=lag):
                    monitor = ScriptedMonitor(speed, scores, lag)
                    spots = [tasks.GoalTask([]).shoot_from(monitor, spot)
                             for spot in fitness.FIRST_SPOTS]
                    for judged in spots:
                        self.assertEqual(judged["scored"], scored)
                        self.assertAlmostEqual(judged["seconds"], seconds, delta=0.25)
                    self.assertEqual(monitor.score[0], len(spots) if scored else 0)

if __name__ == "__main__":
    unittest.main()

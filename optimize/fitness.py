"""What the search's tasks make of the ground truth, and where they send the robot.

Every task is a cost to minimise. The functions here read series of (time, robot) samples as
toolkit/ground_truth.py does, and draw courses and spots from a round number, so they are
tested without a server. Round 0 is what every trial plays; rounds 1, 2, ... are fresh ones for
re-evaluating the best.
"""

import glob
import math
import os
import random
import statistics

from toolkit import ground_truth as gt
from toolkit.scenarios import DROP_TIMEOUT

# walk: the striker walks a course of targets, each the ball placed on the ground.
REACHED = 0.5  # metres from the target at which a leg is done (before the striker kicks)
LEG_SECONDS = 25.0  # game seconds a leg may take before the next target
COURSE_SECONDS = 40.0  # game seconds of walking per course
COURSES = 3  # courses per evaluation, all on one server
LEG_LENGTH = (3.0, 6.0)  # metres from one target to the next
# Where the start and the targets lie: clear of the opponent goal (a kicked ball that scores
# sends the robots back to their places) and of the lines.
COURSE_BOX = ((-8.0, 4.0), (-5.0, 5.0))
TARGETS = 12  # more than a course can reach
WALK_FALL_COST = 0.1  # m/s per fall: more than half of the walk's speed
SPRINTS = 3  # sprints per evaluation, all on one server
FIRST_LANES = (0.0, 3.0, -3.0)  # round 0
LANE_SPREAD = 5.0  # metres either side of the middle that later rounds' lanes are drawn in

# getup: the goalkeeper lifted 3 m and let go at each heading.
GETUP_FAILURE = DROP_TIMEOUT  # seconds a drop costs when the robot does not stand again

# goal: the ball in the opponents' half, the striker behind it facing the goal.
GOAL_SPOTS = 3
GOAL_SECONDS = 40.0  # game seconds to score from a spot
GOAL_MISS_PENALTY = 20.0  # seconds added to the time limit for a spot without a goal
GOAL_FALL_COST = 3.0  # seconds per fall
BEHIND = 0.5  # metres from the striker's start to the ball
FIRST_SPOTS = ((7.8, 0.0), (6.0, 2.0), (5.0, -2.5))  # round 0
SPOT_BOX = ((3.0, 8.0), (-3.5, 3.5))  # later rounds draw from here
OUT_MODES = ("GoalKick", "CornerKick", "KickIn")  # the ball left the field: that spot is over

# kick: the ball on a spot, the striker placed standing behind it (toolkit.scenarios.kick).
KICK_SHOTS = 16  # shots per evaluation, one after the other on one server
KICK_SIDE_FREE = 10.0  # degrees of side error that cost nothing
KICK_SIDE_COST = 0.05  # metres per degree beyond them
KICK_TIME_FREE = 1.0  # seconds from the placing to the ball leaving the foot that cost nothing
KICK_TIME_COST = 0.5  # metres per second beyond them
KICK_FALL_COST = 3.0  # metres per fall
KICK_UNTOUCHED_SECONDS = 12.0  # the time a shot that never touched the ball counts

# The stand-in: a quadratic bowl with its bottom this far into each range.
SPHERE_BOTTOM = 0.3


def inside(point, box):
    return all(lo <= v <= hi for v, (lo, hi) in zip(point, box))


def course(round_, index):
    """A walk course: the start (x, y, heading in degrees) and TARGETS targets (x, y), each
    LEG_LENGTH from the one before, all inside COURSE_BOX."""
    rng = random.Random("walk %d %d" % (round_, index))
    (x0, x1), (y0, y1) = COURSE_BOX
    start = (rng.uniform(x0, x1), rng.uniform(y0, y1), rng.uniform(-180.0, 180.0))
    targets, here = [], start[:2]
    while len(targets) < TARGETS:
        angle, length = rng.uniform(-math.pi, math.pi), rng.uniform(*LEG_LENGTH)
        there = (here[0] + length * math.cos(angle), here[1] + length * math.sin(angle))
        if inside(there, COURSE_BOX):
            targets.append(there)
            here = there
    return start, targets


def distance(robot, target):
    return math.hypot(robot["pos"][0] - target[0], robot["pos"][1] - target[1])


def leg_over(series, target, seconds_left):
    """Whether a leg is done: the robot within REACHED of the target, or LEG_SECONDS (at most
    the course's seconds_left) gone by."""
    elapsed = series[-1][0] - series[0][0]
    return (distance(series[-1][1], target) < REACHED
            or elapsed >= min(LEG_SECONDS, seconds_left))


def judge_course(legs):
    """legs: [(target, series)] in the order walked. The metres of distance to the targets
    closed, over the game seconds it took (the rate, m/s), the targets reached and the falls."""
    closed = sum(distance(s[0][1], target) - distance(s[-1][1], target) for target, s in legs)
    seconds = sum(s[-1][0] - s[0][0] for _, s in legs)
    reached = sum(distance(s[-1][1], target) < REACHED for target, s in legs)
    falls = gt.count_falls([sample for _, s in legs for sample in s])
    return {"closed": round(closed, 3), "seconds": round(seconds, 2),
            "rate": round(closed / seconds, 4) if seconds > 0 else 0.0, "reached": reached,
            "falls": falls}


def walk_cost(courses):
    """Minus the mean progress rate, WALK_FALL_COST more per fall."""
    return statistics.fmean(WALK_FALL_COST * c["falls"] - c["rate"] for c in courses)


def sprint_lanes(round_):
    """The lines y = lane a round's sprints run along: FIRST_LANES, later rounds SPRINTS drawn
    within LANE_SPREAD of the middle."""
    if round_ == 0:
        return FIRST_LANES
    rng = random.Random("sprint %d" % round_)
    return tuple(round(rng.uniform(-LANE_SPREAD, LANE_SPREAD), 2) for _ in range(SPRINTS))


def sprint_cost(sprints):
    """Minus the mean speed from the first step (ground_truth.sprint), WALK_FALL_COST more per
    fall; a sprint that never set off counts as standing still."""
    return statistics.fmean(WALK_FALL_COST * s["falls"] - s["speed"] if s else 0.0
                            for s in sprints)


def refused_walks(folder):
    """Walk requests the players in `folder` (their logs player-N.log) refused because the
    walk could not plan them with the trial's values: a robot that cannot walk somewhere, which
    a task's course may never ask of it."""
    count = 0
    for path in glob.glob(os.path.join(folder, "player-*.log")):
        with open(path, errors="replace") as f:
            count += sum(1 for line in f
                         if line.startswith("walk request (") and ") refused: " in line)
    return count


def getup_cost(drops):
    """The mean time to stand after landing (ground_truth.judge_drop), GETUP_FAILURE for a drop
    that did not stand."""
    return statistics.fmean(d["getup_time"] if d["stood"] else GETUP_FAILURE for d in drops)


# getup-keys: the same drops, timed from lying still (the bounce is not the get-up's).
GETUP_REFALL_COST = 10.0  # seconds a get-up costs that falls again within the window after it


def getup_keys_cost(drops):
    """The mean time from lying still to standing (ground_truth.judge_drop), GETUP_FAILURE for
    a drop that did not stand, GETUP_REFALL_COST more for one that fell again within
    ground_truth.REFALL_WINDOW of standing."""
    return statistics.fmean((d["from_still"] if d["stood"] else GETUP_FAILURE)
                            + (GETUP_REFALL_COST if d["refell"] else 0.0) for d in drops)


def goal_spots(round_):
    """Where a round puts the ball: FIRST_SPOTS, later rounds GOAL_SPOTS drawn in SPOT_BOX."""
    if round_ == 0:
        return FIRST_SPOTS
    rng = random.Random("goal %d" % round_)
    (x0, x1), (y0, y1) = SPOT_BOX
    return tuple((round(rng.uniform(x0, x1), 2), round(rng.uniform(y0, y1), 2))
                 for _ in range(GOAL_SPOTS))


def spot_outcome(frame, start_score):
    """"goal" once the left team's score has gone up, "over" once the right team's has or the
    ball has left the field, None while play goes on."""
    if frame["score"][0] > start_score[0]:
        return "goal"
    if frame["score"][1] > start_score[1] or frame["play_mode"].startswith(OUT_MODES):
        return "over"
    return None


def judge_spot(series, outcome):
    """series: the striker, timed from the ball's placing; outcome as spot_outcome gave it
    last."""
    return {"scored": outcome == "goal", "seconds": round(series[-1][0], 2),
            "falls": gt.count_falls(series)}


def goal_cost(spots):
    """The mean time to goal, GOAL_SECONDS + GOAL_MISS_PENALTY for a spot without one, and
    GOAL_FALL_COST per fall."""
    return statistics.fmean(
        (s["seconds"] if s["scored"] else GOAL_SECONDS + GOAL_MISS_PENALTY)
        + GOAL_FALL_COST * s["falls"] for s in spots)


def kick_draws(round_):
    """The random streams a round's shots draw their spots and placings from
    (toolkit.scenarios.kick_spot): the same for every trial of a round."""
    return [random.Random("kick %d %d" % (round_, k)) for k in range(KICK_SHOTS)]


def shot_cost(shot):
    """Minus the ball's travel along the aim, with metres added for a side error beyond
    KICK_SIDE_FREE, a time to the touch beyond KICK_TIME_FREE (KICK_UNTOUCHED_SECONDS for a
    ball never touched) and each fall."""
    seconds = KICK_UNTOUCHED_SECONDS if shot["time"] is None else shot["time"]
    return (-shot["travel"] + KICK_SIDE_COST * max(0.0, abs(shot["side"]) - KICK_SIDE_FREE)
            + KICK_TIME_COST * max(0.0, seconds - KICK_TIME_FREE)
            + KICK_FALL_COST * shot["falls"])


def kick_cost(shots):
    return statistics.fmean(shot_cost(s) for s in shots)


def sphere(params, space):
    """The stand-in: the squared distance, in shares of each range, from SPHERE_BOTTOM of the
    way into every range."""
    return sum(((params[t["name"]] - t["min"]) / (t["max"] - t["min"]) - SPHERE_BOTTOM) ** 2
               for t in space)

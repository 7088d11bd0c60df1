"""Judging robots from the server's ground truth: one frame per line of vandrel-monitor.

A frame is the decoded JSON line: {"time": T, "play_mode": ..., "score": [l, r], "robots": [...]},
each robot {"team", "unum", "pos": [x, y, z], "heading", "tilt", "forward_z"}. The functions
here only read series of frames, so they are tested without a server.
"""

import math
import statistics

LYING_TILT = 60.0  # degrees from vertical: the torso is down on the ground
UPRIGHT_TILT = 20.0  # degrees from vertical: the torso is upright
WALK_HEIGHT = 0.26  # metres: the torso centre in the walk's crouch (about 0.30) less a margin
GROUND_HEIGHT = 0.45  # metres: a falling torso this low has reached the ground (standing: 0.38)
LIFTED_HEIGHT = 1.0  # metres: the torso is up in the air after a lift
STAND_HOLD = 1.0  # seconds the robot must stay standing for a get-up to count
FALL_HOLD = 0.5  # seconds the robot must stay lying for a fall to count
FACING = 0.5  # the forward axis' vertical component beyond which a lying torso faces up or down
# Seconds from landing within which a get-up should stand the robot, by the way it landed.
GETUP_TARGET = {"back": 10.0, "front": 8.0, "side": 10.0, "feet": 0.0}


def robot(frame, unum, team="left"):
    """The robot's entry in one frame, or None when it is not in the scene."""
    for r in frame.get("robots", []):
        if r["unum"] == unum and r["team"] == team:
            return r
    return None


def is_lying(r):
    return r["tilt"] > LYING_TILT


def is_standing(r):
    return r["tilt"] < UPRIGHT_TILT and r["pos"][2] >= WALK_HEIGHT


def lying_kind(r):
    """How a lying torso lies: "back" (facing up), "front" (facing down) or "side"."""
    if r["forward_z"] > FACING:
        return "back"
    if r["forward_z"] < -FACING:
        return "front"
    return "side"


def first_hold(series, test, hold, start=0):
    """Index of the first sample from `start` on where `test` holds for `hold` seconds running
    (time of the last sample minus time of the first), or None. series: [(time, robot)]."""
    begin = None
    for i in range(start, len(series)):
        t, r = series[i]
        if test(r):
            if begin is None:
                begin = i
            if t - series[begin][0] >= hold:
                return begin
        else:
            begin = None
    return None


def longest_run(series, test):
    """Longest stretch of time, in seconds, over which `test` held from sample to sample."""
    longest, begin = 0.0, None
    for t, r in series:
        if test(r):
            if begin is None:
                begin = t
            longest = max(longest, t - begin)
        else:
            begin = None
    return longest


def landing_kind(series):
    """How the robot first lay the same way for FALL_HOLD seconds (a bounce is not a landing),
    "feet" if it never did. Give it the series up to the get-up: a fall after standing is
    another matter."""
    held = {}
    for kind in ("back", "front", "side"):
        i = first_hold(series, lambda r: is_lying(r) and lying_kind(r) == kind, FALL_HOLD)
        if i is not None:
            held[i] = kind
    return held[min(held)] if held else "feet"


def judge_drop(series):
    """A robot let go above the ground: when it landed, whether and when it stood again.

    series: [(time, robot)] from the lift command on; samples before the robot is seen high up
    (the command takes a cycle or two) are skipped. Returns a dict: landed (bool), kind (how it
    landed, as landing_kind gives it; None unless landed), stood (bool), getup_time (seconds from
    landing to the start of the first STAND_HOLD of standing, or None), lying (longest time
    lying, seconds)."""
    not_landed = {"landed": False, "kind": None, "stood": False, "getup_time": None, "lying": 0.0}
    lift = next((i for i, (_, r) in enumerate(series) if r["pos"][2] > LIFTED_HEIGHT), None)
    if lift is None:
        return not_landed
    landing = next((i for i in range(lift, len(series)) if series[i][1]["pos"][2] < GROUND_HEIGHT),
                   None)
    if landing is None:
        return not_landed
    after = series[landing:]
    up = first_hold(after, is_standing, STAND_HOLD)
    return {
        "landed": True,
        "kind": landing_kind(after if up is None else after[:up]),
        "stood": up is not None,
        "getup_time": None if up is None else round(after[up][0] - after[0][0], 2),
        "lying": round(longest_run(after, is_lying), 2),
    }


def count_falls(series):
    """Times a robot that stood went down and stayed down for FALL_HOLD seconds. Lying down
    again within a get-up (sitting up from the back, then tipping onto the front) is the same
    fall: the next one counts only once the robot has stood again."""
    falls, i = 0, 0
    while True:
        down = first_hold(series, is_lying, FALL_HOLD, i)
        if down is None:
            return falls
        falls += 1
        up = next((j for j in range(down, len(series)) if is_standing(series[j][1])), None)
        if up is None:
            return falls
        i = up


def distance_walked(series, every=0.5):
    """Length of the torso's path on the ground: the mean position over each `every` seconds,
    so that the sway of the steps does not add up, joined by straight lines."""
    buckets = {}
    for t, r in series:
        buckets.setdefault(int(t // every), []).append(r["pos"][:2])
    means = [(sum(p[0] for p in ps) / len(ps), sum(p[1] for p in ps) / len(ps))
             for _, ps in sorted(buckets.items())]
    return sum(math.hypot(b[0] - a[0], b[1] - a[1]) for a, b in zip(means, means[1:]))


def sprint(series, toward, seconds, start_move=0.05):
    """A walk from a stop: from the first sample at which the torso has moved `start_move` from
    where it stood at the series' start, the metres it covered towards the point `toward` in
    `seconds` (the mean over half a second at each end, as distance_walked has it, so the sway
    does not count) and the falls on the way. None where it never set off, or too late for the
    whole stretch."""
    x0, y0 = series[0][1]["pos"][:2]
    off = next((i for i, (_, r) in enumerate(series)
                if math.hypot(r["pos"][0] - x0, r["pos"][1] - y0) >= start_move), None)
    if off is None or series[-1][0] - series[off][0] < seconds:
        return None
    begin = series[off][0]
    stretch = [(t, r) for t, r in series[off:] if t - begin <= seconds]

    def mean_at(t0):
        ps = [r["pos"][:2] for t, r in stretch if t0 <= t < t0 + 0.5]
        return sum(p[0] for p in ps) / len(ps), sum(p[1] for p in ps) / len(ps)

    def remaining(p):
        return math.hypot(toward[0] - p[0], toward[1] - p[1])

    covered = remaining(mean_at(begin)) - remaining(mean_at(begin + seconds - 0.5))
    return {"started": round(begin - series[0][0], 2), "metres": round(covered, 3),
            "speed": round(covered / (seconds - 0.5), 3), "falls": count_falls(stretch)}


def summary_of_drops(results):
    """One line of figures for a set of judged drops."""
    landed = [r for r in results if r["landed"]]
    times = [r["getup_time"] for r in landed if r["stood"]]
    line = "%d/%d stood (%.0f %%)" % (len(times), len(landed), 100.0 * len(times) / max(1, len(landed)))
    if times:
        line += ", get-up time median %.1f s, max %.1f s" % (statistics.median(times), max(times))
    line += ", longest lying %.1f s" % max([r["lying"] for r in landed] or [0.0])
    return line


def summary_by_kind(results):
    """Figures per way of landing, in the order back, front, side, feet (kinds that happened):
    stood, median and max get-up time, how many stood within the kind's GETUP_TARGET."""
    parts = []
    for kind in ("back", "front", "side", "feet"):
        of_kind = [r for r in results if r["landed"] and r["kind"] == kind]
        if not of_kind:
            continue
        times = [r["getup_time"] for r in of_kind if r["stood"]]
        part = "%s %d/%d stood" % (kind, len(times), len(of_kind))
        if times:
            part += ", median %.1f s, max %.1f s" % (statistics.median(times), max(times))
        target = GETUP_TARGET[kind]
        if target > 0:
            within = sum(t <= target for t in times)
            part += ", %d/%d within %.0f s" % (within, len(of_kind), target)
        parts.append(part)
    return "; ".join(parts)

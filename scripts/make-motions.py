#!/usr/bin/env python3
"""Writes the keyframe motion files that come with the player.

Each motion is a few key poses; the steps between them are eased in (cosine), so that no joint
moves more than a set number of degrees from one step to the next. A played step is held for two
cycles and a joint closes about 29 % of its gap per cycle (speed (target - angle) / 4 in rad/s,
at most 7 degrees per cycle), so small steps are steps a joint can follow.

Angles are in degrees, in the motion-file convention: hip pitch, knee, ankle pitch and shoulder
pitch have the opposite sign of the server's (knee bent > 0, thigh forward < 0, toes up < 0,
arm hanging down = +90). Intent of each motion: data2/README.md.

Run from anywhere:
  python3 scripts/make-motions.py [--params=FILE] [--out=DIR] [--params-table]

  --params=FILE   a JSON object of tunable name -> number (see TUNABLES); missing names keep
                  their defaults, which give the committed files
  --out=DIR       writes data2/, dataCustom/, dataCustomAcc/, dataKick/ and dataGetup/ into DIR
                  (created)
                  instead of the repository, a complete set for the player's --motions=DIR
  --params-table  prints the tunables as one JSON object (the last line) and writes nothing
"""

import argparse
import collections
import json
import math
import os
import shutil
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Column order of every file (the order of the walk start pose the player writes itself).
COLUMNS = (["hj1", "hj2"] + ["laj%d" % i for i in range(1, 5)] + ["llj%d" % i for i in range(1, 7)]
           + ["rlj%d" % i for i in range(1, 7)] + ["raj%d" % i for i in range(1, 5)])

# Joint ranges in the motion-file convention.
RANGES = {
    "hj1": (-120, 120), "hj2": (-45, 45),
    "laj1": (-120, 120), "raj1": (-120, 120),
    "laj2": (-1, 95), "raj2": (-95, 1),
    "laj3": (-120, 120), "raj3": (-120, 120),
    "laj4": (-90, 1), "raj4": (-1, 90),
    "llj1": (-90, 1), "rlj1": (-90, 1),
    "llj2": (-25, 45), "rlj2": (-45, 25),
    "llj3": (-100, 25), "rlj3": (-100, 25),
    "llj4": (-1, 130), "rlj4": (-1, 130),
    "llj5": (-75, 45), "rlj5": (-75, 45),
    "llj6": (-45, 25), "rlj6": (-25, 45),
}
MAX_JUMP = 30.0  # largest change of one joint between neighbouring steps that a joint follows
MAX_STEPS = 1023  # the player stores at most 1024 steps and reports a file that fills them

# Signs that turn a left-side value into the mirrored right-side value.
ARM_MIRROR = (1, -1, -1, -1)  # shoulder pitch, shoulder roll, upper-arm yaw, elbow
LEG_MIRROR = (1, -1, 1, 1, 1, -1)  # hip yaw-pitch, hip roll, hip pitch, knee, ankle pitch, roll


def body(larm, lleg, rarm=None, rleg=None, head=(0, 0)):
    """A whole pose. Arms: (pitch, roll, yaw, elbow); legs: (yaw-pitch, roll, pitch, knee,
    ankle pitch, ankle roll), each as seen from its own side: the right side is given like the
    left one and mirrored (a positive roll moves either limb outwards). An omitted right side
    mirrors the left."""
    rarm = larm if rarm is None else rarm
    rleg = lleg if rleg is None else rleg
    pose = {"hj1": head[0], "hj2": head[1]}
    for i in range(4):
        pose["laj%d" % (i + 1)] = larm[i]
        pose["raj%d" % (i + 1)] = ARM_MIRROR[i] * rarm[i]
    for i in range(6):
        pose["llj%d" % (i + 1)] = lleg[i]
        pose["rlj%d" % (i + 1)] = LEG_MIRROR[i] * rleg[i]
    return pose


def limbs(pose):
    """The inverse of body(): (larm, lleg, rarm, rleg, head), each side as seen from itself."""
    larm = tuple(pose["laj%d" % (i + 1)] for i in range(4))
    rarm = tuple(ARM_MIRROR[i] * pose["raj%d" % (i + 1)] for i in range(4))
    lleg = tuple(pose["llj%d" % (i + 1)] for i in range(6))
    rleg = tuple(LEG_MIRROR[i] * pose["rlj%d" % (i + 1)] for i in range(6))
    return larm, lleg, rarm, rleg, (pose["hj1"], pose["hj2"])


def mirrored(pose):
    """The same pose with left and right exchanged (a right kick becomes a left kick)."""
    larm, lleg, rarm, rleg, head = limbs(pose)
    return body(rarm, rleg, larm, lleg, (-head[0], head[1]))


def changed(pose, larm=None, lleg=None, rarm=None, rleg=None):
    """`pose` with some limbs replaced (each as seen from its own side)."""
    old_larm, old_lleg, old_rarm, old_rleg, head = limbs(pose)
    return body(larm or old_larm, lleg or old_lleg, rarm or old_rarm, rleg or old_rleg, head)


class Motion:
    """Steps from a start pose through key poses."""

    def __init__(self, start):
        self.rows = [dict(start)]

    def to(self, pose, max_step, ease=1.0):
        """From the last step to `pose`, no joint moving more than max_step per step: eased in
        and out (ease 1), at one pace throughout (ease 0), or a blend of the two."""
        start = self.rows[-1]
        span = max(abs(pose[c] - start[c]) for c in COLUMNS)
        n = max(1, math.ceil(span * (1 + ease * (math.pi / 2 - 1)) / max_step))
        for k in range(1, n + 1):
            s = ease * (1 - math.cos(math.pi * k / n)) / 2 + (1 - ease) * k / n
            self.rows.append({c: start[c] + (pose[c] - start[c]) * s for c in COLUMNS})
        return self

    def hold(self, steps):
        """Keeps the last pose for `steps` more steps (two cycles each)."""
        self.rows.extend(dict(self.rows[-1]) for _ in range(steps))
        return self

    def mirrored(self):
        result = Motion(mirrored(self.rows[0]))
        result.rows = [mirrored(row) for row in self.rows]
        return result


# ---- tunables --------------------------------------------------------------------------------

# What a search may move: (name, default, min, max, integer, what it moves). The defaults give the
# committed files. Angles are in the motion-file convention (hip pitch < 0: thigh forward; ankle
# pitch < 0: toes up); paces are the most degrees a joint moves per step; holds are steps of two
# cycles (0.04 s). Every value in the ranges keeps the joints inside RANGES and every step under
# MAX_JUMP, since the key poses stay inside their joints' ranges and no pace exceeds MAX_JUMP.
TUNABLES = (
    ("front_frog_yaw_pitch", -90, -90, -30, False, "front: hip yaw-pitch of the frog legs"),
    ("front_frog_roll", 30, 0, 45, False, "front: hips rolled out in the frog"),
    ("front_frog_hip", -100, -100, -60, False, "front: hip pitch in the frog"),
    ("front_frog_knee", 110, 70, 130, False, "front: knee bend in the frog"),
    ("front_frog_ankle", -75, -75, -30, False, "front: ankle pitch in the frog"),
    ("front_frog_pace", 8, 3, 20, False, "front: pace from lying into the frog"),
    ("front_frog_hold", 3, 0, 15, True, "front: hold in the frog, the feet beside the hips"),
    ("front_squat_yaw_pitch", -25.3, -60, 0, False, "front: hip yaw-pitch in the squat"),
    ("front_squat_knee", 120, 90, 130, False, "front: knee bend in the squat"),
    ("front_squat_ankle", -60, -75, -30, False, "front: ankle pitch in the squat"),
    ("front_squat_pace", 4, 1.5, 10, False,
     "front: pace of the squat that lifts the torso (quicker lets it fall onto its face)"),
    ("front_squat_hold", 6, 0, 20, True, "front: hold in the squat"),
    ("front_rise_hip", -50, -80, -20, False,
     "front: hip pitch while rising (keep the hips above the ankles)"),
    ("front_rise_ankle", -58, -75, -30, False, "front: ankle pitch while rising"),
    ("front_rise_pace", 5.8, 2, 15, False, "front: pace from the squat up into the rise"),
    ("front_rise_hold", 5, 0, 20, True, "front: hold in the rise before straightening"),
    ("back_arms_pace", 25, 8, 30, False, "back: pace of the arms down along the body"),
    ("back_sit_shoulder", 120, 90, 120, False,
     "back: shoulder pitch of the arms pushing behind the back to sit up"),
    ("back_sit_hip", -100, -100, -60, False, "back: hip pitch of the straight legs sitting up"),
    ("back_sit_pace", 20, 6, 30, False, "back: pace of sitting up"),
    ("back_sit_hold", 8, 0, 25, True, "back: hold sitting up"),
    ("back_tip_yaw_pitch", -90, -90, -40, False, "back: hip yaw-pitch of the legs tipped over"),
    ("back_tip_roll", 15, 0, 45, False, "back: hips rolled out in the legs tipped over"),
    ("back_tip_hip", -100, -100, -60, False, "back: hip pitch of the legs tipped over"),
    ("back_tip_knee", 130, 90, 130, False, "back: knee bend of the legs tipped over"),
    ("back_tip_ankle", -75, -75, -30, False, "back: ankle pitch of the legs tipped over"),
    ("back_tip_pace", 10, 4, 25, False, "back: pace of folding the legs and reaching forward"),
    ("back_tip_hold", 8, 0, 25, True, "back: hold over the legs, which lets it tip forward"),
    ("back_lie_pace", 25, 8, 30, False, "back: pace into lying face down"),
    ("back_kip", 0, 0, 1, True,
     "back: 1 swings the legs up and down (back_kip_motion) instead of sitting up"),
    ("back_kip_tuck", 1, 0, 1, True, "back, kip: 1 tucks the raised legs before they come down"),
    ("back_kip_push", 0, 0, 1, True,
     "back, kip: 1 pushes the arms behind as the legs come down, 0 reaches them forward"),
    ("kick_lean", 14, 6, 22, False, "kick: hip and ankle roll over the support foot"),
    ("kick_wind_hip", -5, -20, 10, False,
     "kick: hip pitch of the wind-up in 01/02 (03/04 wind 15 further back)"),
    ("kick_strike_hip", -55, -85, -35, False,
     "kick: hip pitch of the strike in 01/02 (03/04 strike 10 higher)"),
    ("kick_swing_pace", 20, 10, 21, False,
     "kick: pace of the strike in dataCustom 01/02 (03/04 x1.2; dataCustomAcc x1.25, x1.4)"),
    ("kick_move_pace", 8, 4, 18, False,
     "kick: pace of lifting, winding, retracting the leg (dataCustomAcc x1.5)"),
    ("kick_settle", 8, 2, 16, True,
     "kick: steps on the support foot before the lift, half that after (dataCustomAcc: half)"),
    ("kick_straight_lean", 14, 4, 20, False,
     "dataKick: hip and ankle roll over the support foot"),
    ("kick_straight_support_knee", 31.5, 20, 110, False,
     "dataKick: knee bend of both legs over the support foot (the hips and ankles half of it)"),
    ("kick_straight_lean_pace", 4, 1, 8, False,
     "dataKick: pace of the weight shift onto the support foot (one step a cycle)"),
    ("kick_straight_lean_hold", 0, 0, 15, True, "dataKick: steps held over the support foot"),
    ("kick_straight_wind_hip", 4.7, -20, 25, False,
     "dataKick: hip pitch of the wind-up (thigh back > 0)"),
    ("kick_straight_wind_knee", 126, 60, 130, False, "dataKick: knee bend of the wind-up"),
    ("kick_straight_wind_ankle", -30, -45, 40, False, "dataKick: ankle pitch of the wind-up"),
    ("kick_straight_wind_pace", 8, 3, 14, False,
     "dataKick: pace of lifting and winding the leg back"),
    ("kick_straight_hip", -75.6, -90, -30, False, "dataKick: hip pitch at the end of the strike"),
    ("kick_straight_knee", 30, 0, 40, False, "dataKick: knee bend at the end of the strike"),
    ("kick_straight_ankle", -5.9, -30, 40, False,
     "dataKick: ankle pitch of the strike (toes down > 0: the instep meets the ball)"),
    ("kick_straight_pace", 18, 6, 30, False, "dataKick: pace of the strike"),
    ("kick_straight_strike_ease", 1, 0, 1, False,
     "dataKick: the strike eased in and out (1) or at its pace throughout (0)"),
    ("kick_straight_strike_hold", 2, 0, 15, True, "dataKick: steps held at the end of the strike"),
    ("kick_straight_torso", 0, -30, 15, False,
     "dataKick: hips pitched forward (< 0) or back beyond the knee's half"),
    ("kick_straight_support_ankle", 0, -15, 15, False,
     "dataKick: ankles pitched toes down (> 0) or up beyond the knee's half"),
    ("kick_straight_arm_wind", 60, 0, 120, False,
     "dataKick: right shoulder pitch as the leg winds back (arm forward < 90)"),
    ("kick_straight_arm_strike", 115, 60, 120, False,
     "dataKick: right shoulder pitch at the end of the strike"),
    ("kick_straight_left_arm_strike", 103.97, 60, 120, False,
     "dataKick: left shoulder pitch at the end of the strike"),
    ("kick_straight_recover_pace", 6, 2, 14, False,
     "dataKick: pace of putting the leg down again"),
)
DEFAULTS = {t[0]: t[1] for t in TUNABLES}


class Refused(Exception):
    """A params file or a generated motion that is not taken; the message is one line."""


def read_params(path):
    """The tunables with the values of the JSON object in `path` over the defaults."""
    def unique(pairs):
        seen = {}
        for key, value in pairs:
            if key in seen:
                raise Refused("%s: %s: given twice" % (path, key))
            seen[key] = value
        return seen

    try:
        with open(path, encoding="utf-8") as f:
            content = f.read()
    except (OSError, UnicodeDecodeError) as e:
        raise Refused("%s: cannot read: %s" % (path, getattr(e, "strerror", None) or e))
    try:
        given = json.loads(content, object_pairs_hook=unique)
    except ValueError as e:
        raise Refused("%s: not JSON: %s" % (path, e))
    if not isinstance(given, dict):
        raise Refused("%s: not a JSON object of name -> number" % path)
    table = {t[0]: t for t in TUNABLES}
    params = dict(DEFAULTS)
    for key, value in given.items():
        if key not in table:
            raise Refused("%s: %s: no such tunable" % (path, key))
        _, _, lo, hi, integer, _ = table[key]
        if isinstance(value, bool) or not isinstance(value, (int, float)):
            raise Refused("%s: %s: not a number: %s" % (path, key, json.dumps(value)))
        if not math.isfinite(value):
            raise Refused("%s: %s: not finite: %s" % (path, key, value))
        if integer and value != int(value):
            raise Refused("%s: %s: not an integer: %s" % (path, key, value))
        if not lo <= value <= hi:
            raise Refused("%s: %s: %s outside [%s, %s]" % (path, key, value, lo, hi))
        params[key] = int(value) if integer else value
    return params


def params_table():
    return json.dumps({"tunables": [
        {"name": name, "default": default, "min": lo, "max": hi, "integer": integer,
         "about": about} for name, default, lo, hi, integer, about in TUNABLES]})


# ---- key poses --------------------------------------------------------------------------------

# Standing: knees slightly bent, the torso upright over the feet (hip + knee + ankle = 0 keeps
# the soles parallel to the torso), arms hanging at the sides with the elbows a little bent.
ARMS_DOWN = (90, 8, -80, -20)
LEG_STAND = (0, 0, -18, 36, -18, 0)
STAND2 = body(ARMS_DOWN, LEG_STAND)

STRAIGHT_LEG = (0, 0, 0, 0, 0, 0)
# Lying flat, legs straight, arms spread sideways (a cross), whether on the back or the front.
ARMS_SPREAD = (0, 85, 0, 0)
LYING_CROSS = body(ARMS_SPREAD, STRAIGHT_LEG)
ARMS_ALONG_BODY = (90, 0, 0, 0)
ARMS_PUSHING_BEHIND = (120, 0, 0, 0)  # past hanging down: lying on the back, into the ground
ARMS_FORWARD = (0, 15, -90, -5)  # straight, slightly out: sitting, they reach forward


# A key pose of a get-up: both arms alike and both legs alike (each as seen from its own side),
# the pace that eases into it and the steps it is then held.
Key = collections.namedtuple("Key", "name arm leg pace hold")


def keyed(start, keys):
    m = Motion(start)
    for key in keys:
        m.to(body(key.arm, key.leg), key.pace)
        m.hold(key.hold)
    return m


def back_keys(p):
    """The key poses of back_to_front."""
    # Sitting, legs folded to tip forward over: hip yaw-pitch at its stop, rolled out less and
    # bent further than the frog of the stand-up.
    tip_leg = (p["back_tip_yaw_pitch"], p["back_tip_roll"], p["back_tip_hip"], p["back_tip_knee"],
               p["back_tip_ankle"], 0)
    return [Key("arms", ARMS_ALONG_BODY, STRAIGHT_LEG, p["back_arms_pace"], 0),
            Key("sit", (p["back_sit_shoulder"],) + ARMS_PUSHING_BEHIND[1:],
                (0, 0, p["back_sit_hip"], 0, 0, 0), p["back_sit_pace"], p["back_sit_hold"]),
            # tip forward onto the hands
            Key("tip", ARMS_FORWARD, tip_leg, p["back_tip_pace"], p["back_tip_hold"]),
            # face down, the legs straight and the arms spread
            Key("lie", ARMS_SPREAD, STRAIGHT_LEG, p["back_lie_pace"], 0)]


def back_to_front(p):
    """On the back: the arms come down along the body, then push down behind the back while the
    hips bend with straight legs, which sits the robot up; sitting, the legs fold out (hip
    yaw-pitch at its stop, rolled out a little, knees bent to 130, toes up) and the arms reach
    forward, so that it tips forward over its legs onto its hands; it lies down face down, the
    legs straight and the arms spread into the lying pose. Found by trying poses on the real
    server: no swing of arms or legs rolls the robot over its side, its shoulders and arms hold
    it on its back. With the legs rolled out as far as in the frog of the stand-up (30) and the
    knees bent less (110), the robot sat leaning forward on its legs in one turn of four and fell
    back when they straightened; with these legs it sometimes rises onto its feet instead, and
    the hold over them lets it tip forward from there (held a quarter as long, it fell back in
    half the turns)."""
    return keyed(LYING_CROSS, back_keys(p))


def back_kip_motion(p):
    """On the back, for long legs (robot type 3, which sits up only 20 to 25 degrees with
    back_to_front and rolls back when the legs fold): the arms go overhead into the ground and
    the straight legs swing up to the hip's stop, optionally tucked; the legs then come down at
    full speed, which jerks the torso up, while the arms swing forward (or push behind), and at
    once fold out as in back_to_front with the arms reaching forward, so that it tips over them
    onto its hands and lies down face down. Found by trying shapes on the real server with
    type 3: lifting and tucking the legs alone sat it up to a tilt of about 30 and it fell back;
    bringing them down hard before folding threw it forward over them."""
    tip_leg = (p["back_tip_yaw_pitch"], p["back_tip_roll"], p["back_tip_hip"], p["back_tip_knee"],
               p["back_tip_ankle"], 0)
    overhead = (-120, 10, 0, 0)
    m = Motion(LYING_CROSS)
    m.to(body(overhead, (0, 0, -100, 0, 0, 0)), MAX_JUMP)  # legs up
    m.hold(2)
    if p["back_kip_tuck"]:
        m.to(body(overhead, (0, 0, -100, 130, -75, 0)), MAX_JUMP)
    arms = ARMS_PUSHING_BEHIND if p["back_kip_push"] else ARMS_FORWARD
    m.to(body(arms, (0, 0, -30, 0, 0, 0)), MAX_JUMP)  # legs down hard: the torso comes up
    m.to(body(ARMS_FORWARD, tip_leg), MAX_JUMP)  # over the folded legs
    m.hold(p["back_tip_hold"])
    m.to(LYING_CROSS, p["back_lie_pace"])
    return m


def front_keys(p):
    """The key poses of stand_up_from_front."""
    # Legs folded out like a frog's: hip yaw-pitch at its stop, hips rolled out, knees bent,
    # ankles flexed, so that the feet come forward beside the hips.
    frog_leg = (p["front_frog_yaw_pitch"], p["front_frog_roll"], p["front_frog_hip"],
                p["front_frog_knee"], p["front_frog_ankle"], 0)
    squat_leg = (p["front_squat_yaw_pitch"], 15, -90, p["front_squat_knee"],
                 p["front_squat_ankle"], 0)
    rise_leg = (1, 8, p["front_rise_hip"], 100, p["front_rise_ankle"], 0)
    return [Key("frog", (105, 22.7, -90, 1), frog_leg, p["front_frog_pace"],
                p["front_frog_hold"]),  # feet beside the hips
            Key("squat", (90, 20, -80, 0), squat_leg, p["front_squat_pace"],
                p["front_squat_hold"]),  # knees in
            Key("rise", (87, 2.4, -80, -20), rise_leg, p["front_rise_pace"],
                p["front_rise_hold"]),  # rising, leaning forward
            Key("stand", ARMS_DOWN, LEG_STAND, 3, 12)]


def stand_up_from_front(p):
    """Face down: the legs fold out like a frog's while the arms swing back along the body and a
    little past hanging, which brings the feet forward beside the hips; the knees come in under
    the body into a squat, which lifts the torso off the ground; the legs rise with the torso
    leaning a little forward, the hips kept above the ankles (toes up 58), and straighten into
    the standing pose. The key poses and paces come from trials on the real server, with the
    head scanning as it does in play, scored by whether and how fast the robot stood. Pushing up
    on the arms first only cost time there (the torso came down again as the arms swung back).
    The squat must stay slow: at 5 degrees a step one in eight lifted the torso only part of the
    way and fell forward onto its face, at 7.5 most did; with the hips behind the ankles in the
    rise, the robot stood and then toppled back."""
    return keyed(LYING_CROSS, front_keys(p))


# ---- the get-ups of dataGetup/: every key pose a tunable ---------------------------------------

# The joints of a key pose that a getup_ row moves: (limb, index, row name, column of its range).
# The upper-arm yaw, the elbow and the ankle roll keep their designed values.
KEYED_JOINTS = (("arm", 0, "shoulder", "laj1"), ("arm", 1, "arm_roll", "laj2"),
                ("leg", 0, "yaw_pitch", "llj1"), ("leg", 1, "roll", "llj2"),
                ("leg", 2, "hip", "llj3"), ("leg", 3, "knee", "llj4"),
                ("leg", 4, "ankle", "llj5"))
KEY_REACH = 40  # degrees a getup_ row may move its joint from the designed pose
HOLD_MAX = 25


def keyed_rows(motion, keys):
    """The getup_MOTION_ rows of `keys`, the designed key poses as defaults: each pose's joints
    but the last pose's, which hands over to what follows (lying, or the walk), and every
    pose's pace and hold."""
    rows = []
    for key in keys:
        prefix = "getup_%s_%s_" % (motion, key.name)
        what = "dataGetup %s, %s pose: " % (motion, key.name)
        if key is not keys[-1]:
            for limb, i, joint, column in KEYED_JOINTS:
                value = getattr(key, limb)[i]
                lo, hi = RANGES[column]
                rows.append((prefix + joint, value, max(lo, value - KEY_REACH),
                             min(hi, value + KEY_REACH), False, what + joint))
        rows.append((prefix + "pace", key.pace, 1.5, MAX_JUMP, False, what + "pace into it"))
        rows.append((prefix + "hold", key.hold, 0, HOLD_MAX, True, what + "steps held"))
    return tuple(rows)


def tuned_keys(motion, keys, p):
    """`keys` with the values of the getup_MOTION_ rows in p."""
    tuned = []
    for key in keys:
        prefix = "getup_%s_%s_" % (motion, key.name)
        arm, leg = list(key.arm), list(key.leg)
        if key is not keys[-1]:
            for limb, i, joint, _ in KEYED_JOINTS:
                (arm if limb == "arm" else leg)[i] = p[prefix + joint]
        tuned.append(Key(key.name, tuple(arm), tuple(leg), p[prefix + "pace"],
                         p[prefix + "hold"]))
    return tuned


# The designed key poses, from the designed rows: the getup_ rows' defaults.
DESIGNED_KEYS = {"front": front_keys(DEFAULTS), "back": back_keys(DEFAULTS)}
TUNABLES += keyed_rows("front", DESIGNED_KEYS["front"]) + keyed_rows("back", DESIGNED_KEYS["back"])
TUNABLES += (("getup_front_to_walk_start", 0, 0, 1, True,
              "dataGetup front: 1 stands up into the walk start pose of the plain legs, 0 into "
              "the standing pose"),)
DEFAULTS = {t[0]: t[1] for t in TUNABLES}


def searched_getup(motion, p):
    """The get-up of dataGetup/: the designed one at the defaults."""
    keys = tuned_keys(motion, DESIGNED_KEYS[motion], p)
    if motion == "front" and p["getup_front_to_walk_start"]:
        keys[-1] = keys[-1]._replace(arm=ARMS_WALK, leg=LEG_WALK_START)
    return keyed(LYING_CROSS, keys)


def fall_left_side():
    """A deliberate fall onto the left side (a block to the left): the left arm rises sideways
    and then overhead to land on, the left knee bends and both hips tip the body to the left, and
    the robot ends lying on its side with straight legs."""
    m = Motion(STAND2)
    m.to(changed(STAND2, larm=(90, 85, 0, 0), rarm=(90, 30, -80, -20)), 6)
    m.to(changed(m.rows[-1], larm=(-90, 85, 0, 0)), 10)  # arm turned about itself
    m.to(changed(m.rows[-1], larm=(-90, 10, 0, 0)), 8)  # overhead
    m.to(changed(m.rows[-1], lleg=(0, -20, -50, 90, -40, 0), rleg=(0, 25, -10, 15, -5, 0)), 6)
    m.hold(15)  # falling
    m.to(body((-90, 10, 0, 0), (0, 0, -10, 10, 0, 0), rarm=ARMS_DOWN), 6)
    return m


def kick(wind_up, strike, swing_step, move_step, settle, lean):
    """A right-leg kick from STAND2 and back: weight over the left foot (both hips and ankles
    roll by `lean`), the right leg lifts, winds back, strikes forward, retracts and is put down,
    then the weight returns to both feet. Right-leg tuples as seen from the right side."""
    arms_out = (90, 20, -80, -20)
    support = (0, -lean, -18, 36, -18, lean)

    def right_leg(pitch, knee, ankle):
        return body(arms_out, support, rleg=(0, lean, pitch, knee, ankle, -lean))

    m = Motion(STAND2)
    m.to(right_leg(-18, 36, -18), 3)
    m.hold(settle)
    m.to(right_leg(-45, 75, -25), move_step)  # lift
    m.to(right_leg(*wind_up), move_step)
    m.to(right_leg(*strike), swing_step)
    m.to(right_leg(-45, 70, -25), move_step)  # retract
    m.to(right_leg(-18, 36, -18), move_step)  # put down
    m.hold(settle // 2)
    m.to(STAND2, 3)
    m.hold(settle // 2)
    return m


def shoot_set(p, quick):
    """The four shots: 01 right leg, 02 left leg, 03 right leg with a longer swing, 04 left leg
    with a longer swing. The quick set has shorter pauses and faster leg moves."""
    swing, move, settle = p["kick_swing_pace"], p["kick_move_pace"], p["kick_settle"]
    if quick:
        move, settle = move * 3 / 2, settle // 2
    wind, strike = p["kick_wind_hip"], p["kick_strike_hip"]
    plain = kick((wind, 85, 20), (strike, 15, 15), swing * (5 / 4 if quick else 1), move, settle,
                 p["kick_lean"])
    strong = kick((wind + 15, 95, 25), (strike - 10, 10, 20), swing * (7 if quick else 6) / 5,
                  move, settle, p["kick_lean"])
    return [plain, plain.mirrored(), strong, strong.mirrored()]


# The walk start pose the player writes for itself (the plain legs, the designed walk): a kick
# mostly follows a walk, and a get-up that ends in it walks off without a change of pose.
ARMS_WALK = (103.97, 11.51, -84.55, -30.85)
LEG_WALK_START = (0, 0, -38.32, 96.76, -58.44, 0)


def strike(p):
    """A straight kick with the right leg, for one step a cycle at a larger gain than the other
    motions (the player's kick playback, which first approaches the first step softly from
    whatever pose the player stands in): standing with the knees bent kick_straight_support_knee,
    which holds the hips high enough for a nearly straight leg to swing under them, the weight
    shifts over the left foot (hips and ankles roll by kick_straight_lean); the right foot lifts
    and winds back, strikes forward at the joints' top speed with the knee straightening, then
    comes back and down, and the weight returns to both feet. The right arm swings forward as
    the leg goes back and back as it strikes, against the turn of the torso. The key poses and
    paces are a small search's on the real server (params/README.md)."""
    lean, knee = p["kick_straight_lean"], p["kick_straight_support_knee"]
    hip, ankle = -knee / 2 + p["kick_straight_torso"], -knee / 2 + p["kick_straight_support_ankle"]
    support = (0, -lean, hip, knee, ankle, lean)
    standing = (0, lean, hip, knee, ankle, -lean)

    def pose(rleg, rarm=ARMS_WALK, larm=ARMS_WALK):
        return body(larm, support, rarm=rarm, rleg=rleg)

    wound = (0, lean, p["kick_straight_wind_hip"], p["kick_straight_wind_knee"],
             p["kick_straight_wind_ankle"], -lean)
    struck = (0, lean, p["kick_straight_hip"], p["kick_straight_knee"], p["kick_straight_ankle"],
              -lean)
    arm_forward = (p["kick_straight_arm_wind"], 15, -84.55, -30.85)
    arm_back = (p["kick_straight_arm_strike"], 15, -84.55, -30.85)
    left_arm = (p["kick_straight_left_arm_strike"],) + ARMS_WALK[1:]
    upright = body(ARMS_WALK, (0, 0, hip, knee, ankle, 0))
    m = Motion(upright)
    m.to(pose(standing), p["kick_straight_lean_pace"])  # over the left foot
    m.hold(p["kick_straight_lean_hold"])
    m.to(pose(wound, rarm=arm_forward), p["kick_straight_wind_pace"])
    m.to(pose(struck, rarm=arm_back, larm=left_arm), p["kick_straight_pace"],
         p["kick_straight_strike_ease"])
    m.hold(p["kick_straight_strike_hold"])
    recover = p["kick_straight_recover_pace"]
    m.to(pose((0, lean, -40, 80, -40, -lean)), recover)  # the leg comes back
    m.to(pose(standing), recover)  # and down
    m.to(upright, p["kick_straight_lean_pace"])
    m.hold(5)
    return m


# ---- output -----------------------------------------------------------------------------------


def check(name, rows):
    if len(rows) > MAX_STEPS:
        raise Refused("%s: %d steps, more than %d" % (name, len(rows), MAX_STEPS))
    for s, row in enumerate(rows):
        for c in COLUMNS:
            lo, hi = RANGES[c]
            # As written: a step eased onto a limit can pass it by a rounding error.
            if not lo <= printable(row[c]) <= hi:
                raise Refused("%s step %d: %s = %.2f outside %s" % (name, s, c, row[c],
                                                                    RANGES[c]))
    for s in range(1, len(rows)):
        jump = max(abs(rows[s][c] - rows[s - 1][c]) for c in COLUMNS)
        if jump > MAX_JUMP:
            raise Refused("%s step %d: jump of %.1f" % (name, s, jump))


def printable(angle):
    """Two decimals, and never a negative zero."""
    angle = round(angle, 2)
    return 0.0 if angle == 0 else angle


def motions(p):
    """Every file the script makes: (path below the output folder, steps)."""
    files = [("data2/beam.dat", STAND2), ("data2/stand2.dat", STAND2),
             ("data2/lying_cross.dat", LYING_CROSS),
             ("data2/backLyingCrossToFrontLyingCross.dat",
              back_kip_motion(p) if p["back_kip"] else back_to_front(p)),
             ("data2/frontLyingCross_to_standup.dat", stand_up_from_front(p)),
             ("data2/fallLeftSide.dat", fall_left_side())]
    for folder, quick in (("dataCustom", False), ("dataCustomAcc", True)):
        for i, motion in enumerate(shoot_set(p, quick)):
            files.append(("%s/stand2_to_shoot_0%d_and_stand2.dat" % (folder, i + 1), motion))
    kick_right = strike(p)
    files += [("dataKick/strike_right.dat", kick_right),
              ("dataKick/strike_left.dat", kick_right.mirrored()),
              ("dataGetup/back_to_front.dat", searched_getup("back", p)),
              ("dataGetup/front_to_standing.dat", searched_getup("front", p))]
    return [(name, m.rows if isinstance(m, Motion) else [m]) for name, m in files]


def text(rows):
    lines = [" " + "".join(c + " " for c in COLUMNS)]
    for row in rows:
        lines.append(" " + "".join("%.2f " % printable(row[c]) for c in COLUMNS))
    return "\n".join(lines) + "\n"


FOLDERS = ("data2", "dataCustom", "dataCustomAcc", "dataKick", "dataGetup")


def write_all(p, out):
    """Checks every motion before writing any, so that a refused set leaves `out` as it was."""
    files = motions(p)
    for name, rows in files:
        check(name, rows)
    for name, rows in files:
        path = os.path.join(out, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", newline="\n") as f:
            f.write(text(rows))
        print("%s: %d steps" % (name, len(rows)))
    if os.path.realpath(out) == os.path.realpath(ROOT):
        return
    # Motion files of these folders that are not made here, so that `out` is a whole set.
    made = {name for name, _ in files}
    for folder in FOLDERS:
        source = os.path.join(ROOT, folder)
        for entry in sorted(os.listdir(source)):
            name = folder + "/" + entry
            if entry.endswith(".dat") and name not in made:
                shutil.copyfile(os.path.join(source, entry), os.path.join(out, name))
                print("%s: copied" % name)


def main(argv):
    parser = argparse.ArgumentParser(description="Writes the player's keyframe motion files.")
    parser.add_argument("--params", metavar="FILE", help="JSON object of tunable -> number")
    parser.add_argument("--out", metavar="DIR", default=ROOT,
                        help="folder to write the motion folders into")
    parser.add_argument("--params-table", action="store_true",
                        help="print the tunables as one JSON object and exit")
    args = parser.parse_args(argv)
    if args.params_table:
        print(params_table())
        return 0
    try:
        params = read_params(args.params) if args.params is not None else dict(DEFAULTS)
        write_all(params, args.out)
    except Refused as e:
        print("make-motions: %s" % e, file=sys.stderr)
        return 1
    except OSError as e:
        print("make-motions: %s: %s" % (e.filename or args.out, e.strerror), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

#!/usr/bin/env python3
"""Writes the keyframe motion files that come with the player.

Each motion is a few key poses; the steps between them are eased in (cosine), so that no joint
moves more than a set number of degrees from one step to the next. A played step is held for two
cycles and a joint closes about 29 % of its gap per cycle (speed (target - angle) / 4 in rad/s,
at most 7 degrees per cycle), so small steps are steps a joint can follow.

Angles are in degrees, in the motion-file convention: hip pitch, knee, ankle pitch and shoulder
pitch have the opposite sign of the server's (knee bent > 0, thigh forward < 0, toes up < 0,
arm hanging down = +90). Intent of each motion: data2/README.md.

Run from anywhere: python3 scripts/make-motions.py
"""

import math
import os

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

    def to(self, pose, max_step):
        """Eases from the last step to `pose`, no joint moving more than max_step per step."""
        start = self.rows[-1]
        span = max(abs(pose[c] - start[c]) for c in COLUMNS)
        n = max(1, math.ceil(span * math.pi / 2 / max_step))
        for k in range(1, n + 1):
            s = (1 - math.cos(math.pi * k / n)) / 2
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


# ---- key poses --------------------------------------------------------------------------------

# Standing: knees slightly bent, the torso upright over the feet (hip + knee + ankle = 0 keeps
# the soles parallel to the torso), arms hanging at the sides with the elbows a little bent.
ARMS_DOWN = (90, 8, -80, -20)
LEG_STAND = (0, 0, -18, 36, -18, 0)
STAND2 = body(ARMS_DOWN, LEG_STAND)

STRAIGHT_LEG = (0, 0, 0, 0, 0, 0)
# Lying flat, legs straight, arms spread sideways (a cross), whether on the back or the front.
LYING_CROSS = body((0, 85, 0, 0), STRAIGHT_LEG)
ARMS_ALONG_BODY = (90, 0, 0, 0)
ARMS_PUSHING_BEHIND = (120, 0, 0, 0)  # past hanging down: lying on the back, into the ground
ARMS_FORWARD = (0, 15, -90, -5)  # straight, slightly out: sitting, they reach forward
# Legs folded out like a frog's: hip yaw-pitch at its stop, hips rolled out, knees bent, ankles
# flexed, so that the feet come forward beside the hips.
FROG_LEG = (-90, 30, -100, 110, -75, 0)
# Sitting on the back, legs folded to tip forward over: rolled out less and bent further.
TIP_LEG = (-90, 15, -100, 130, -75, 0)


def back_to_front():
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
    m = Motion(LYING_CROSS)
    m.to(body(ARMS_ALONG_BODY, STRAIGHT_LEG), 25)
    m.to(body(ARMS_PUSHING_BEHIND, (0, 0, -100, 0, 0, 0)), 20)  # sit up
    m.hold(8)
    m.to(body(ARMS_FORWARD, TIP_LEG), 10)  # tip forward onto the hands
    m.hold(8)
    m.to(LYING_CROSS, 25)  # face down, the legs straight and the arms spread
    return m


def stand_up_from_front():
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
    m = Motion(LYING_CROSS)
    m.to(body((105, 22.7, -90, 1), FROG_LEG), 8)  # frog: feet beside the hips
    m.hold(3)
    m.to(body((90, 20, -80, 0), (-25.3, 15, -90, 120, -60, 0)), 4)  # knees in: squat
    m.hold(6)
    m.to(body((87, 2.4, -80, -20), (1, 8, -50, 100, -58, 0)), 5.8)  # rising, leaning forward
    m.hold(5)
    m.to(STAND2, 3)
    m.hold(12)
    return m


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


def kick(wind_up, strike, swing_step, move_step, settle):
    """A right-leg kick from STAND2 and back: weight over the left foot (both hips and ankles
    roll), the right leg lifts, winds back, strikes forward, retracts and is put down, then the
    weight returns to both feet. Right-leg tuples as seen from the right side."""
    lean = 14  # hip and ankle roll that puts the torso over the left foot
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


def shoot_set(quick):
    """The four shots: 01 right leg, 02 left leg, 03 right leg with a longer swing, 04 left leg
    with a longer swing. The quick set has shorter pauses and faster leg moves."""
    move, settle = (12, 4) if quick else (8, 8)
    plain = kick((-5, 85, 20), (-55, 15, 15), 25 if quick else 20, move, settle)
    strong = kick((10, 95, 25), (-65, 10, 20), 28 if quick else 24, move, settle)
    return [plain, plain.mirrored(), strong, strong.mirrored()]


# ---- output -----------------------------------------------------------------------------------


def check(name, rows):
    for s, row in enumerate(rows):
        for c in COLUMNS:
            lo, hi = RANGES[c]
            assert lo <= row[c] <= hi, "%s step %d: %s = %.2f outside %s" % (name, s, c, row[c],
                                                                           RANGES[c])
    for s in range(1, len(rows)):
        jump = max(abs(rows[s][c] - rows[s - 1][c]) for c in COLUMNS)
        assert jump <= MAX_JUMP, "%s step %d: jump of %.1f" % (name, s, jump)


def printable(angle):
    """Two decimals, and never a negative zero."""
    angle = round(angle, 2)
    return 0.0 if angle == 0 else angle


def write(name, motion_or_pose):
    rows = motion_or_pose.rows if isinstance(motion_or_pose, Motion) else [motion_or_pose]
    check(name, rows)
    lines = [" " + "".join(c + " " for c in COLUMNS)]
    for row in rows:
        lines.append(" " + "".join("%.2f " % printable(row[c]) for c in COLUMNS))
    path = os.path.join(ROOT, name)
    with open(path, "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")
    print("%s: %d steps" % (name, len(rows)))


def main():
    write("data2/beam.dat", STAND2)
    write("data2/stand2.dat", STAND2)
    write("data2/lying_cross.dat", LYING_CROSS)
    write("data2/backLyingCrossToFrontLyingCross.dat", back_to_front())
    write("data2/frontLyingCross_to_standup.dat", stand_up_from_front())
    write("data2/fallLeftSide.dat", fall_left_side())
    for folder, quick in (("dataCustom", False), ("dataCustomAcc", True)):
        for i, motion in enumerate(shoot_set(quick)):
            write("%s/stand2_to_shoot_0%d_and_stand2.dat" % (folder, i + 1), motion)


if __name__ == "__main__":
    main()

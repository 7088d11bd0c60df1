"""Falls per player-minute by situation, from a real match's ground truth.

  scripts/real-falls FRAMES.jsonl [FRAMES.jsonl ...]

FRAMES.jsonl: the lines of build/vandrel-monitor recorded during a match on a real server, for
example `build/vandrel-monitor --port=3200 > frames.jsonl` while the match plays. Only the frames
from the kick-off on count (a robot lying then fell before it). Each player's standing time is shared out among the situations below,
one per frame, the first that holds; a fall (toolkit.ground_truth: the torso past 60 degrees
from vertical) counts in the situation of the frame before it, and the robot stands again once
its torso is within 30 degrees of vertical and 0.26 m high. Prints one line per situation:
falls, player-minutes, falls per player-minute; then the whole.

  after a get-up      standing again less than 3 s ago
  near an opponent    another team's torso within 0.5 m
  near a team-mate    a torso of its own team within 0.5 m
  at the ball         the ball within 0.3 m of the torso (kicks and dribbles)
  turning             turning faster than 30 degrees a second, moving slower than 0.05 m/s
  walking             moving at 0.05 m/s or more
  standing            none of these
"""

import json
import math
import sys

from toolkit.ground_truth import Posture, after_kick_off

AFTER_GETUP = 3.0  # seconds
CONTACT = 0.5  # metres between torsos
AT_BALL = 0.3  # metres from the torso to the ball
TURNING = 30.0  # degrees per second
MOVING = 0.05  # metres per second
SITUATIONS = ("after a get-up", "near an opponent", "near a team-mate", "at the ball", "turning",
              "walking", "standing")


def read_frames(paths):
    """(path, frame) for the frames of every file, in order."""
    for path in paths:
        with open(path) as f:
            for line in f:
                try:
                    frame = json.loads(line)
                except ValueError:
                    continue  # a line cut short when the recording stopped
                if "robots" in frame:
                    yield path, frame


def situation(robot, previous, frame, dt, stood_at):
    """The first situation that holds for a standing robot in `frame`; `stood_at`: when it stood
    up last."""
    if frame["time"] - stood_at < AFTER_GETUP:
        return "after a get-up"
    x, y = robot["pos"][:2]
    for other in frame["robots"]:
        if other is robot or other["team"] not in ("left", "right"):
            continue
        if math.hypot(other["pos"][0] - x, other["pos"][1] - y) < CONTACT:
            return "near a team-mate" if other["team"] == robot["team"] else "near an opponent"
    ball = frame.get("ball", [1e9, 1e9])
    if math.hypot(ball[0] - x, ball[1] - y) < AT_BALL:
        return "at the ball"
    if previous is None or dt <= 0:
        return "standing"
    speed = math.hypot(x - previous["pos"][0], y - previous["pos"][1]) / dt
    turn = abs((robot["heading"] - previous["heading"] + 180) % 360 - 180) / dt
    if speed < MOVING and turn > TURNING:
        return "turning"
    return "walking" if speed >= MOVING else "standing"


def tally(frames):
    """Falls and standing seconds by situation, from the kick-off on (before it, how each
    robot stands or lies is followed, not counted)."""
    falls = dict.fromkeys(SITUATIONS, 0)
    seconds = dict.fromkeys(SITUATIONS, 0.0)
    last_frame, last_robot, last_situation, postures, stood_at = {}, {}, {}, {}, {}
    kicked_off = set()
    for path, frame in frames:
        if after_kick_off(frame):
            kicked_off.add(path)
        counted = path in kicked_off
        previous_frame = last_frame.get(path)
        last_frame[path] = frame
        dt = frame["time"] - previous_frame["time"] if previous_frame else 0.0
        if not 0 < dt < 0.5:
            dt = 0.0  # the clock stands (a goal's pause) or the recording has a gap
        for robot in frame["robots"]:
            if robot["team"] not in ("left", "right"):
                continue
            key = (path, robot["team"], robot["unum"])
            posture = postures.setdefault(key, Posture())
            event = posture.feed(frame["time"], robot)
            if event == "getup":
                stood_at[key] = frame["time"]
            elif event == "fall" and counted:
                falls[last_situation.get(key, "standing")] += 1
            elif not posture.fallen and counted:
                here = situation(robot, last_robot.get(key), frame, dt, stood_at.get(key, -1e9))
                last_situation[key] = here
                seconds[here] += dt
            last_robot[key] = robot
    return falls, seconds


def report(falls, seconds):
    lines = []
    for name in SITUATIONS + ("all",):
        f = sum(falls.values()) if name == "all" else falls[name]
        minutes = (sum(seconds.values()) if name == "all" else seconds[name]) / 60
        rate = "%.2f" % (f / minutes) if minutes > 0 else "-"
        lines.append("%-17s %4d falls in %7.1f player-minutes: %s per player-minute"
                     % (name, f, minutes, rate))
    return "\n".join(lines)


def main(argv):
    if len(argv) < 2 or argv[1] in ("-h", "--help"):
        print(__doc__.strip().split("\n\n")[0], file=sys.stderr)
        return 0 if len(argv) > 1 else 2
    try:
        print(report(*tally(read_frames(argv[1:]))))
    except OSError as e:
        print("real-falls: %s: %s" % (e.filename, e.strerror), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

"""Measures the real server's ball (rcssserver3d): how a rolling ball slows, and how it leaves a
striker's foot and how often the striker scores from a few metres. Run by hand; it is not part of
scripts/test. Prints what it found and writes every sample to --out (JSON).

  scripts/real-ball [--rolls=0.5,1,1.5,2,3] [--shots=2,3,4,5] [--offsets=0,-0.5,0.5,-1,1]
                    [--server=PREFIX] [--agent-port=3100] [--monitor-port=3200] [--build=build]
                    [--practice [--seed=1]] [--out=real-ball.json]

rolls   the ball set rolling at each speed (m/s) along +x by a trainer command, one striker far
        away; its path from the monitor frames (every 0.04 s) until it stops, and a least-squares
        fit of its slowing as  dv/dt = -(a + b v)  (a: rolling friction, b: drag).
shots   the ball D m in front of the opponent goal (each of --shots) and OFFSET m to the side
        (each of --offsets), the striker 0.5 m behind it facing the goal; 40 s of play: goal or
        not, and at each touch (the ball starting to move with the striker within 0.5 m) its
        speed over the next 0.12 s, the striker's torso speed just before, and the angle between
        the ball's way and the striker's heading.

Sync mode, a fresh server for the rolls and for each distance's shots. With --practice the shots
are played on the practice server instead (build/practice/vandrel-practice with --noise, a run of
its own for each shot; its trace read every fourth cycle, 0.08 s apart as the monitor frames
here), so that the figures stand side by side. Run it inside a network namespace of its own:
  unshare -n sh -c 'ip link set lo up && exec scripts/real-ball'
"""

import argparse
import contextlib
import csv
import json
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

import numpy as np
from scipy.integrate import solve_ivp
from scipy.optimize import least_squares

from toolkit import ground_truth as gt
from toolkit.real_server import HarnessError, prefix_launcher
from toolkit.scenarios import series_of, session, start_play

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

STRIKER = 2
GOAL_X = 10.5
ROLL_START = (-4.0, -3.0)
STOPPED = 0.02  # m/s
TOUCH_RADIUS = 0.5  # m from the striker's torso
LAUNCH_WINDOW = 0.12  # s


def fail(message):
    print("real-ball: " + message, file=sys.stderr)
    sys.exit(1)


def speeds(path):
    """(t, speed) over consecutive samples of a path [(t, x, y)]."""
    return [((a[0] + b[0]) / 2, math.hypot(b[1] - a[1], b[2] - a[2]) / (b[0] - a[0]))
            for a, b in zip(path, path[1:]) if b[0] > a[0]]


def roll(monitor, speed):
    """The ball's path [(t, x, y)] from a trainer-set roll until it stops (at most 12 s)."""
    x, y = ROLL_START
    monitor.place_ball(x, y, speed)
    monitor.next_frame()
    path = []
    while not path or path[-1][0] - path[0][0] < 12:
        f = monitor.next_frame()
        path.append((f["time"], f["ball"][0], f["ball"][1]))
        v = speeds(path[-3:])
        if len(path) > 10 and v and max(s for _, s in v) < STOPPED:
            break
    return path


def distance_model(t, v0, a, b):
    """Distance rolled after t s from speed v0 with dv/dt = -(a + b v), until it stops."""
    def slowing(_, s):
        return [s[1], -(a + b * s[1]) if s[1] > 0 else 0.0]
    solution = solve_ivp(slowing, (0, t[-1]), [0.0, v0], t_eval=t, max_step=0.01)
    return solution.y[0]


def fit_rolls(rolls, skip=0.2):
    """a and b of dv/dt = -(a + b v) fitted to every roll's distance from where it was `skip` s
    after it was set going (the ball first slides, then rolls), each roll with its own start
    speed."""
    pieces = []
    for r in rolls:
        t0 = r["path"][0][0] + skip
        p = [s for s in r["path"] if s[0] >= t0]
        t = np.array([s[0] - p[0][0] for s in p])
        d = np.hypot([s[1] - p[0][1] for s in p], [s[2] - p[0][2] for s in p])
        pieces.append((t, d))

    def residuals(q):
        a, b = q[0], q[1]
        return np.concatenate([distance_model(t, v0, a, b) - d
                               for (t, d), v0 in zip(pieces, q[2:])])
    start = [0.1, 0.5] + [max(0.1, r["speed"] * 0.8) for r in rolls]
    fit = least_squares(residuals, start, bounds=(0, np.inf))
    rms = math.sqrt(np.mean(fit.fun ** 2))
    return fit.x[0], fit.x[1], list(fit.x[2:]), rms


def torso_path(frames, unum):
    return [(t, r["pos"][0], r["pos"][1], r["heading"]) for t, r in series_of(frames, unum)]


def touches(frames):
    """Each time the ball starts moving (from below 0.05 m/s to above 0.15 m/s) with the
    striker's torso within TOUCH_RADIUS: the ball's speed and way over LAUNCH_WINDOW, the
    torso's speed over the 0.2 s before, its heading."""
    ball = [(f["time"], f["ball"][0], f["ball"][1]) for f in frames]
    torso = torso_path(frames, STRIKER)
    by_time = {s[0]: s for s in torso}
    found = []
    i = 1
    while i + 3 < len(ball):
        before = speeds(ball[i - 1:i + 1])
        after = speeds(ball[i:i + 2])
        s = by_time.get(ball[i][0])
        if before and after and before[0][1] < 0.05 and after[0][1] > 0.15 and s and \
                math.hypot(s[1] - ball[i][1], s[2] - ball[i][2]) < TOUCH_RADIUS:
            end = next((b for b in ball[i:] if b[0] - ball[i][0] >= LAUNCH_WINDOW), None)
            earlier = next((q for q in reversed(torso) if ball[i][0] - q[0] >= 0.2), None)
            if end and earlier:
                dx, dy = end[1] - ball[i][1], end[2] - ball[i][2]
                way = math.degrees(math.atan2(dy, dx))
                found.append({
                    "t": ball[i][0],
                    "ball_speed": math.hypot(dx, dy) / (end[0] - ball[i][0]),
                    "torso_speed": math.hypot(s[1] - earlier[1], s[2] - earlier[2])
                    / (s[0] - earlier[0]),
                    "off_heading": (way - s[3] + 180) % 360 - 180})
            i += 3
        i += 1
    return found


def shot(monitor, distance, offset):
    x = GOAL_X - distance
    z = gt.robot(monitor.last, STRIKER)["pos"][2]
    monitor.play_on()
    monitor.move(STRIKER, x - 0.5, offset, z + 0.02, 0)
    monitor.place_ball(x, offset)
    score = monitor.last["score"][0]
    # The last shot may have ended in another mode: play goes on a frame or two later. Then the
    # frames of the first 0.1 s go: the move and the ball's placement settle.
    monitor.until(lambda f: f["play_mode"] == "PlayOn", 5.0)
    start = monitor.until(lambda f: False, 0.1)[-1]["time"]
    frames = monitor.until(lambda f: f["score"][0] > score or f["play_mode"] != "PlayOn"
                           or f["time"] - start >= SHOT_SECONDS, 1e9)
    goal = frames[-1]["score"][0] > score
    result = {"distance": distance, "offset": offset, "goal": goal,
              "time": frames[-1]["time"] - frames[0]["time"],
              "end_mode": frames[-1]["play_mode"], "touches": touches(frames)}
    if goal:  # the goal's pause: the next shot starts from play
        monitor.until(lambda f: f["play_mode"] not in ("Goal_Left", "Goal_Right"), 10.0)
    return result


SHOT_SECONDS = 40.0
KICKOFF_AT = 3.0
TRACE_EVERY = 4  # practice cycles (0.02 s) per sample, as the monitor's 0.08 s


def frames_of_trace(path):
    """The practice trace as monitor-like frames of the striker (left, STRIKER) and the ball."""
    with open(path) as f:
        rows = list(csv.reader(f))
    head = {name: i for i, name in enumerate(rows[0])}
    prefix = next(n[:-2] for n in head if n.startswith("left_") and n.endswith("_%d_x" % STRIKER))
    frames = []
    for row in rows[1::TRACE_EVERY]:
        robots = []
        if row[head[prefix + "_x"]]:
            robots.append({"team": "left", "unum": STRIKER, "heading": float(
                row[head[prefix + "_heading"]]), "tilt": 90 if row[head[prefix + "_fallen"]] == "1"
                else 0, "pos": [float(row[head[prefix + "_x"]]), float(row[head[prefix + "_y"]]),
                                0.35]})
        frames.append({"time": float(row[head["time"]]), "play_mode": row[head["mode"]],
                       "ball": [float(row[head["ball_x"]]), float(row[head["ball_y"]])],
                       "robots": robots})
    return frames


def practice_shot(o, logs, distance, offset):
    """The same shot on the practice server: ball and striker placed at the kick-off."""
    x = GOAL_X - distance
    scenario = {"kickoff_at": KICKOFF_AT, "ball": {"x": x, "y": offset},
                "robots": [{"team": "left", "unum": STRIKER, "x": x - 0.5, "y": offset,
                            "heading": 0}],
                "stop": [{"goal": "any"}, {"time": KICKOFF_AT + SHOT_SECONDS}]}
    with open(os.path.join(logs, "shot.json"), "w") as f:
        json.dump(scenario, f)
    trace = os.path.join(logs, "trace.csv")
    server_log = open(os.path.join(logs, "server.log"), "w")
    server = subprocess.Popen(
        [os.path.join(o.build, "practice", "vandrel-practice"), "--port=0", "--players=1",
         "--noise", "--seed=%d" % o.seed, "--scenario=" + os.path.join(logs, "shot.json"),
         "--trace=" + trace], stdout=subprocess.PIPE, stderr=server_log, text=True)
    port = None
    for _ in range(200):
        with open(server_log.name) as f:
            found = re.search(r"listening on .*:(\d+)", f.read())
        if found:
            port = found.group(1)
            break
        time.sleep(0.05)
    if port is None:
        server.kill()
        raise HarnessError("the practice server did not start")
    player = subprocess.Popen(
        [os.path.join(o.build, "vandrel"), "--port=" + port, "--team=A", "--num=%d" % STRIKER],
        cwd=ROOT, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    summary = json.loads(server.communicate()[0].splitlines()[0])
    player.wait()
    server_log.close()
    frames = [f for f in frames_of_trace(trace) if f["time"] >= KICKOFF_AT + 0.1]
    return {"distance": distance, "offset": offset, "goal": summary["score"]["left"] > 0,
            "time": frames[-1]["time"] - frames[0]["time"], "end_mode": frames[-1]["play_mode"],
            "touches": touches(frames)}


@contextlib.contextmanager
def striker_session(o, logs):
    """A fresh sync server, its monitor and one striker, kicked off: yields the monitor."""
    here = os.path.join(logs, "player")
    os.makedirs(os.path.join(here, "dataWalk"), exist_ok=True)
    with session(prefix_launcher(o.server, True, logs), (o.agent_port, o.monitor_port), o.build,
                 logs, [STRIKER], True, here, ["--motions=" + ROOT]) as (monitor, team):
        start_play(monitor, [STRIKER], team)
        yield monitor


def numbers(text):
    return [float(v) for v in text.split(",") if v]


def report_rolls(rolls):
    a, b, v0s, rms = fit_rolls(rolls)
    for r, v0 in zip(rolls, v0s):
        d = math.hypot(r["path"][-1][1] - r["path"][0][1], r["path"][-1][2] - r["path"][0][2])
        print("roll set at %.2f m/s: %.2f m/s 0.2 s later, rolled %.2f m in %.1f s"
              % (r["speed"], v0, d, r["path"][-1][0] - r["path"][0][0]))
    print("rolls: dv/dt = -(%.3f + %.3f v) m/s^2, rms %.3f m" % (a, b, rms))
    return {"a": a, "b": b, "rms": rms}


def report_shots(shots):
    goals = sum(s["goal"] for s in shots)
    print("shots: %d goals of %d" % (goals, len(shots)))
    for s in shots:
        print("  %.1f m, %+.1f m: %s in %.1f s, %d touches" % (
            s["distance"], s["offset"], "goal" if s["goal"] else "no goal (%s)" % s["end_mode"],
            s["time"], len(s["touches"])))
    t = [x for s in shots for x in s["touches"]]
    if t:
        ratio = [x["ball_speed"] / x["torso_speed"] for x in t if x["torso_speed"] > 0.05]
        print("touches: %d; ball speed median %.2f m/s (max %.2f), torso speed median %.2f m/s,"
              " ball/torso median %.2f, off heading |median| %.0f deg"
              % (len(t), np.median([x["ball_speed"] for x in t]),
                 max(x["ball_speed"] for x in t), np.median([x["torso_speed"] for x in t]),
                 np.median(ratio) if ratio else float("nan"),
                 np.median([abs(x["off_heading"]) for x in t])))


def main():
    parser = argparse.ArgumentParser(prog="real-ball",
                                     description="Measures the real server's ball.")
    parser.add_argument("--rolls", default="0.5,1,1.5,2,3")
    parser.add_argument("--shots", default="2,3,4,5")
    parser.add_argument("--offsets", default="0,-0.5,0.5,-1,1")
    parser.add_argument("--server", default="/opt/simspark", help="rcssserver3d install prefix")
    parser.add_argument("--agent-port", type=int, default=3100)
    parser.add_argument("--monitor-port", type=int, default=3200)
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--practice", action="store_true",
                        help="the shots on the practice server")
    parser.add_argument("--seed", type=int, default=1, help="the practice server's seed")
    parser.add_argument("--out", default="real-ball.json")
    o = parser.parse_args()
    try:
        roll_speeds, distances, offsets = numbers(o.rolls), numbers(o.shots), numbers(o.offsets)
    except ValueError:
        fail("--rolls, --shots and --offsets take comma-separated numbers")
    logs = tempfile.mkdtemp(prefix="real-ball-")
    result = {}
    try:
        if roll_speeds and not o.practice:
            with striker_session(o, logs) as monitor:
                result["rolls"] = [{"speed": v, "path": roll(monitor, v)} for v in roll_speeds]
            result["roll_fit"] = report_rolls(result["rolls"])
        result["shots"] = []
        for d in distances:
            if o.practice:
                result["shots"] += [practice_shot(o, logs, d, y) for y in offsets]
                continue
            # A server of its own for each distance: the shots stay within a half.
            with striker_session(o, logs) as monitor:
                result["shots"] += [shot(monitor, d, y) for y in offsets]
        if distances:
            report_shots(result["shots"])
    except HarnessError as e:
        fail(str(e))
    finally:
        shutil.rmtree(logs, ignore_errors=True)
    with open(o.out, "w") as f:
        json.dump(result, f)
    print("samples in " + os.path.abspath(o.out))


if __name__ == "__main__":
    main()

"""The pieces of play the tools set up with trainer commands on a real server: the kick-off
once the players are on the field, a drop of a robot from 3 m, a sprint from a stop, a kick
from behind a still ball. Each is judged by toolkit.ground_truth or here.
"""

import contextlib
import math
import os
import random

from toolkit import ground_truth as gt
from toolkit.monitor import Monitor, move_height
from toolkit.real_server import HarnessError, RealServer, Team

MONITOR_EVERY = 2  # a frame every other monitor message: every 0.04 s

HEADINGS = (0, 45, 90, 135, 180, 225, 270, 315)
DROP_SPOT = (-4.0, 0.0)
DROP_TIMEOUT = 30.0  # game seconds after a drop before it is judged a failure
SETTLE_FRAMES = 50  # monitor frames (two cycles each) the players get to beam before the kick-off
SPRINT_FROM_X, SPRINT_BALL_X = -8.0, 7.0  # the striker's start and the ball, 15 m apart
SPRINT_SECONDS = 10.0  # game seconds judged from the first step
SPRINT_SETTLE = 2.0  # game seconds held where it was put before the walk may start


@contextlib.contextmanager
def session(launch, first, build, logs, numbers, sync, cwd, options=()):
    """A server started by `launch` on a pair of ports from `first` (toolkit.real_server), its
    monitor and the players `numbers` of build/vandrel in the folder `cwd` with `options`:
    yields (monitor, team) and stops them all at the end."""
    started = []
    try:
        server = RealServer(launch, first, os.path.join(logs, "server.log"))
        started.append(server)
        monitor = Monitor(os.path.join(build, "vandrel-monitor"), server.monitor_port,
                          MONITOR_EVERY, os.path.join(logs, "monitor.log"))
        started.append(monitor)
        team = Team(build, server.agent_port, numbers, sync, logs, cwd, options)
        started.append(team)
        yield monitor, team
    finally:
        for part in reversed(started):
            part.stop()


def series_of(frames, unum):
    """[(time, robot)] of left robot `unum` in the frames where it is in the scene."""
    return [(f["time"], r) for f in frames for r in [gt.robot(f, unum)] if r is not None]


def start_play(monitor, numbers, team=None):
    """Waits until every player is in the scene and placed, then kicks off."""
    def arrived(frame):
        if team is not None:
            team.check()
        return all(gt.robot(frame, n) for n in numbers)

    if not arrived(monitor.until(arrived, 1e9, 120)[-1]):
        raise HarnessError("the players did not come onto the field within 120 s")
    # The players beam and settle. The game clock stands before the kick-off, the cycles go
    # on: they are counted in frames.
    for _ in range(SETTLE_FRAMES):
        monitor.next_frame()
    monitor.kick_off()
    monitor.until(lambda f: f["play_mode"] == "PlayOn", 1e9, 60)


def played_step(previous, frame):
    """Game seconds from one frame to the next, two cycles while the clock stands (the referee
    stops it near the end of a half, in a goal's pause and before a kick-off)."""
    step = frame["time"] - previous["time"]
    return step if 0 < step < 0.1 else 0.04


def sprint(monitor, unum, lane=0.0):
    """A sprint along the line y = `lane`: the striker held upright at its start facing the
    ball, then let go; judged by ground_truth.sprint (None: it never set off in time)."""
    hold_for_sprint(monitor, unum, lane)
    frames = monitor.until(lambda f: False, SPRINT_SETTLE + SPRINT_SECONDS + 8.0)
    return gt.sprint(series_of(frames, unum), (SPRINT_BALL_X, lane), SPRINT_SECONDS)


def hold_for_sprint(monitor, unum, lane):
    """The move is sent again every frame, at one height (move_height's), so the robot stands
    still however it was walking: sent once, a walking robot steps on while it settles, and
    moved to where it is measured each time, it rises frame by frame and falls when let go."""
    z = move_height(gt.robot(monitor.last, unum))
    for _ in range(int(SPRINT_SETTLE / 0.04)):  # a frame every other cycle
        monitor.move(unum, SPRINT_FROM_X, lane, z, 0)
        monitor.place_ball(SPRINT_BALL_X, lane)
        monitor.next_frame()


def drop_headings(round_):
    """The headings of a round's drops: HEADINGS, later rounds turned by a random offset."""
    if round_ == 0:
        return HEADINGS
    offset = random.Random("getup %d" % round_).uniform(0.0, 45.0)
    return tuple(round((h + offset) % 360, 1) for h in HEADINGS)


def drop(monitor, unum, heading, spot=DROP_SPOT):
    """Lifts the robot 3 m above `spot`, facing `heading` degrees, lets it fall and judges its
    get-up (ground_truth.judge_drop)."""
    monitor.move(unum, spot[0], spot[1], 3, heading)
    return watch_drop(monitor, unum)


def drop_round(monitor, unum, round_):
    """The drops of a round (drop_headings), each judged with its heading."""
    drops = []
    for heading in drop_headings(round_):
        judged = drop(monitor, unum, heading)
        judged["heading"] = heading
        drops.append(judged)
    return drops


def watch_drop(monitor, unum):
    """Frames from a lift until the robot has stood for the judging hold or the time is up.
    A drop near the end of a half lets the referee stop play (and the game clock): play goes
    on at once, and the time is counted from the frames, never from a clock that stands."""
    frames = [monitor.next_frame()]
    played = 0.0
    while played < DROP_TIMEOUT:
        frame = monitor.next_frame()
        played += played_step(frames[-1], frame)
        frames.append(frame)
        if frame["play_mode"] != "PlayOn" and len(frames) % 25 == 0:
            monitor.play_on()
        if len(frames) % 25 == 0 and stood_and_watched(series_of(frames, unum)):
            break
    return gt.judge_drop(series_of(frames, unum))


def stood_and_watched(series):
    """The robot has stood, and has been watched for ground_truth.REFALL_WINDOW since."""
    judged = gt.judge_drop(series)
    return judged["stood"] and judged["watched"] >= gt.REFALL_WINDOW


KICK_STRIKER = 3  # a striker whose kick-off place is far from the ball: it begins no walk there
KICK_SECONDS = 12.0  # game seconds a shot is watched after the placing
KICK_LEFT_FOOT = 0.05  # metres the ball has moved when it has left the foot
BALL_STOPPED = 0.02  # m/s


def kick_spot(draw):
    """A shot's ball spot, the striker's place behind it and the aim (degrees), drawn from the
    random.Random `draw`."""
    bx, by = draw.uniform(-1.5, 0.5), draw.uniform(-1.0, 1.0)
    aim = math.atan2(-by, 10.5 - bx)
    # The ball before the right foot, give or take what a placing step mends; any closer and
    # the foot of a robot moved there can come down on the ball.
    behind, side = draw.uniform(0.21, 0.27), 0.055 + draw.uniform(-0.04, 0.04)
    x = bx - behind * math.cos(aim) - side * math.sin(aim)
    y = by - behind * math.sin(aim) + side * math.cos(aim)
    return (bx, by), (x, y), math.degrees(aim)


def judge_kick(frames, spot, aim, unum):
    """The shot in the frames after the placing: the ball's fastest touch (a nudge while the
    striker lines up is not the shot), where the ball came to rest after it, as travel along
    `aim` (degrees) and side error; the game seconds from the placing to that touch (None:
    never touched) and the striker's falls."""
    start, path = frames[0]["time"], []
    for f in frames:
        if f["play_mode"] != "PlayOn" and path:
            break
        path.append((f["time"], f["ball"][0] - spot[0], f["ball"][1] - spot[1]))
    speed = [0.0] + [math.dist(p[1:], q[1:]) / max(q[0] - p[0], 1e-6)
                     for p, q in zip(path, path[1:])]
    peak = max(range(len(path)), key=lambda i: speed[i])
    touch = peak
    while touch > 0 and speed[touch - 1] > BALL_STOPPED:
        touch -= 1
    rest = next((j for j in range(peak, len(path))
                 if math.dist(path[j][1:], path[min(j + 12, len(path) - 1)][1:]) < 0.005),
                len(path) - 1)
    _, dx, dy = path[rest]
    moved = math.hypot(dx, dy) > KICK_LEFT_FOOT
    a = math.radians(aim)
    along, across = dx * math.cos(a) + dy * math.sin(a), -dx * math.sin(a) + dy * math.cos(a)
    return {"travel": along, "side": math.degrees(math.atan2(across, along)) if moved else 0.0,
            "time": path[max(touch - 1, 0)][0] - start if moved else None,
            "falls": gt.count_falls(series_of(frames, unum))}


KICK_STILL_FRAMES = 63  # 2.5 s: a ball nudged while the striker lines up waits for the kick


def kick_over(frames):
    """Play has stopped, or the ball has left the foot and lain still for 2.5 s."""
    if frames[-1]["play_mode"] != "PlayOn":
        return True
    if len(frames) < KICK_STILL_FRAMES:
        return False
    moved = math.dist(frames[0]["ball"][:2], frames[-1]["ball"][:2]) > KICK_LEFT_FOOT
    recent = frames[-KICK_STILL_FRAMES]["ball"][:2]
    still = math.dist(recent, frames[-1]["ball"][:2]) < BALL_STOPPED * 2.5
    return moved and still


KICK_STARTED = "kick: "  # the line a player writes when it starts a kick motion


def kicks_started(log):
    """Kick motions the player whose log is the file `log` has started so far."""
    try:
        with open(log, errors="replace") as f:
            return sum(1 for line in f if line.startswith(KICK_STARTED))
    except FileNotFoundError:
        return 0


def kick(monitor, unum, draw, log):
    """One shot: the ball on a spot drawn from `draw` (kick_spot), the striker moved standing
    behind it facing the aim, watched until kick_over or KICK_SECONDS; judged by judge_kick,
    with whether the striker (its log the file `log`) started a kick motion or only walked."""
    before = kicks_started(log)
    spot, place, aim = kick_spot(draw)
    monitor.place_ball(*spot)
    monitor.move(unum, place[0], place[1], move_height(gt.robot(monitor.last, unum)), aim)
    monitor.play_on()  # after a shot that scored or left the field
    frames = monitor.until(lambda f: math.dist(f["ball"][:2], spot) < 0.01, 2.0)[-1:]
    while frames[-1]["time"] - frames[0]["time"] < KICK_SECONDS and not kick_over(frames):
        frames.append(monitor.next_frame())
    judged = judge_kick(frames, spot, aim, unum)
    judged.update(spot=list(spot), aim=round(aim, 2), kicked=kicks_started(log) > before)
    return judged

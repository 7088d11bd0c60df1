"""The pieces of play the tools set up with trainer commands on a real server: the kick-off
once the players are on the field, a drop of a robot from 3 m, a sprint from a stop. Each is
judged by toolkit.ground_truth.
"""

import contextlib
import os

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


def drop(monitor, unum, heading, spot=DROP_SPOT):
    """Lifts the robot 3 m above `spot`, facing `heading` degrees, lets it fall and judges its
    get-up (ground_truth.judge_drop)."""
    monitor.move(unum, spot[0], spot[1], 3, heading)
    return watch_drop(monitor, unum)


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
        if len(frames) % 25 == 0 and gt.judge_drop(series_of(frames, unum))["stood"]:
            break
    return gt.judge_drop(series_of(frames, unum))

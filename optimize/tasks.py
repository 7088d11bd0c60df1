"""The search's tasks: where each one's tunables come from, and how one set of them is played
and costed. walk, sprint, getup, goal and kick play on a real server of their own in sync mode;
sphere is a stand-in with no server, for trying the machinery.
"""

import contextlib
import json
import math
import os
import random
import shutil
import statistics
import subprocess
import tempfile
import time

from optimize import fitness
from toolkit import ground_truth as gt
from toolkit import ports, scenarios
from toolkit.monitor import move_height
from toolkit.real_server import HarnessError, command_launcher, prefix_launcher

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEFAULT_SERVER = "/opt/simspark"
MAKE_MOTIONS = os.path.join(ROOT, "scripts", "make-motions.py")
PYTHON = "/usr/bin/python3"
FIRST_PORT = 3500  # worker k plays on 3500 + 2k and the next port (toolkit.ports)
SETTLE = 0.5  # game seconds a moved robot stands before the clock of its course starts
BALL_PLACED = 0.05  # metres from its spot within which a frame shows the ball put there
BALL_PLACING_SECONDS = 2.0  # game seconds the trainer's ball may take to show in the frames


class TaskError(Exception):
    """A trial that could not be played; the message is one line."""


# What ends a trial as failed (and tried again) rather than the worker.
TRIAL_FAILURES = (TaskError, HarnessError)


def read_table(command, what):
    """The tunables a program prints as the last line of `command --params-table`."""
    try:
        done = subprocess.run(command + ["--params-table"], capture_output=True, text=True,
                              timeout=60)
    except OSError as e:
        raise TaskError("cannot run %s (%s): %s" % (what, " ".join(command), e.strerror))
    lines = done.stdout.strip().splitlines()
    if done.returncode != 0 or not lines:
        why = (done.stderr.strip().splitlines() or ["no output"])[-1]
        raise TaskError("%s --params-table failed (status %d): %s" % (what, done.returncode, why))
    try:
        table = json.loads(lines[-1])["tunables"]
        return [{k: t[k] for k in ("name", "default", "min", "max", "integer")} for t in table]
    except (ValueError, KeyError, TypeError):
        raise TaskError("%s --params-table: its last line is not {\"tunables\": [...]}" % what)


class Environment:
    """What a worker plays with: the player's build folder, the server command (None: the
    rcssserver3d of DEFAULT_SERVER), its slot (its ports) and a folder for its trials."""

    def __init__(self, build, real, slot, work):
        self.build, self.real, self.slot, self.work = build, real, slot, work

    @contextlib.contextmanager
    def folder(self):
        """A trial's folder, the player's working folder (dataWalk/ in it). Kept when the trial
        fails, for its logs."""
        os.makedirs(self.work, exist_ok=True)
        path = tempfile.mkdtemp(prefix="trial-", dir=self.work)
        os.makedirs(os.path.join(path, "dataWalk"))
        try:
            yield path
        except TRIAL_FAILURES as e:
            raise type(e)("%s (logs in %s)" % (e, path)) from e
        shutil.rmtree(path, ignore_errors=True)

    @contextlib.contextmanager
    def session(self, folder, numbers, options):
        """A server, its monitor and the players `numbers` with `options`, kicked off."""
        launch = (command_launcher(self.real, True, folder) if self.real
                  else prefix_launcher(DEFAULT_SERVER, True, folder))
        first = ports.slot_pair(FIRST_PORT, self.slot)
        with scenarios.session(launch, first, self.build, folder, numbers, True, folder,
                               options) as (monitor, team):
            scenarios.start_play(monitor, numbers, team)
            yield monitor


def write_json(path, content):
    with open(path, "w") as f:
        json.dump(content, f, indent=1, sort_keys=True)
        f.write("\n")


def move_robot(monitor, unum, x, y, heading):
    monitor.move(unum, x, y, move_height(gt.robot(monitor.last, unum) if monitor.last else None),
                 heading)


class Clock:
    """The frames of a stretch of play with the game seconds gone by (scenarios.played_step),
    play kept going when the referee stops it."""

    def __init__(self, monitor):
        self.monitor, self.played, self.count = monitor, 0.0, 0
        self.frame = monitor.next_frame()

    def tick(self):
        frame = self.monitor.next_frame()
        self.played += scenarios.played_step(self.frame, frame)
        self.frame, self.count = frame, self.count + 1
        if frame["play_mode"] != "PlayOn" and self.count % 25 == 0:
            self.monitor.play_on()
        return frame

    def wait(self, seconds):
        end = self.played + seconds
        while self.played < end:
            self.tick()


def wait_for_ball_in_play(monitor, spot, limit=BALL_PLACING_SECONDS):
    """Frames until one shows play on with the ball at `spot` (at most `limit` game seconds:
    a ball the striker has reached by then is in play all the same)."""
    clock = Clock(monitor)
    while clock.played < limit:
        ball = clock.frame.get("ball")
        if (clock.frame["play_mode"] == "PlayOn" and ball is not None
                and math.dist(ball[:2], spot) < BALL_PLACED):
            return
        clock.tick()


class Task:
    """A task: its tunables as the study holds them (name, default, min, max, integer)."""

    heartbeat = (5, 60)  # seconds between a trial's heartbeats, and without one before it is stale

    def __init__(self, tunables):
        self.tunables = tunables

    def tally(self, details):
        """What the details of several plays add up to beside their costs, in a few words."""
        return ""

    def write_outputs(self, params, out):
        """Files beside best.json that a search's best needs to be played: {what: name}."""
        return {}


# The shot's own tunables: only a task that shoots can see them.
SHOT_TUNABLES = (
    "shot_step_duration", "shot_run_through", "align_side_step", "align_side_from_miss")


class PlayerTask(Task):
    """A task that searches the player's tunables (build/vandrel --params-table) and plays the
    player with them (--params)."""

    ignored = ()  # tunables the task cannot see
    # Added to a trial's cost when any walk request was refused (fitness.refused_walks): the
    # course asks only for some walks, and values that cannot plan the others must lose.
    refused_walk_cost = 2 * fitness.WALK_FALL_COST

    @classmethod
    def read_table(cls, env):
        table = read_table([os.path.join(env.build, "vandrel")], "the player")
        return [t for t in table if t["name"] not in cls.ignored]

    def player_options(self, params, folder):
        path = os.path.join(folder, "params.json")
        write_json(path, params)
        return ["--params=" + path, "--motions=" + ROOT]

    def evaluate(self, params, round_, env):
        with env.folder() as folder:
            with env.session(folder, [self.unum], self.player_options(params, folder)) as m:
                cost, details = self.play(m, round_)
            details["refused_walks"] = fitness.refused_walks(folder)
        return cost + (self.refused_walk_cost if details["refused_walks"] else 0.0), details


class WalkTask(PlayerTask):
    name = "walk"
    unum = 2  # the striker: it walks to the ball wherever it lies
    ignored = SHOT_TUNABLES
    about = ("minus the metres closed towards the targets per game second, +%.2f per fall"
             % fitness.WALK_FALL_COST)

    def play(self, monitor, round_):
        courses = [fitness.judge_course(self.walk_course(monitor, fitness.course(round_, k)))
                   for k in range(fitness.COURSES)]
        return fitness.walk_cost(courses), {"courses": courses}

    def walk_course(self, monitor, course):
        (x, y, heading), targets = course
        move_robot(monitor, self.unum, x, y, heading)
        monitor.place_ball(*targets[0])
        clock = Clock(monitor)
        clock.wait(SETTLE)
        legs = []
        for target in targets:
            if legs:
                monitor.place_ball(*target)
            legs.append((target, self.walk_leg(clock, target, legs)))
            if sum(s[-1][0] - s[0][0] for _, s in legs) >= fitness.COURSE_SECONDS:
                break
        return legs

    def walk_leg(self, clock, target, legs):
        left = fitness.COURSE_SECONDS - sum(s[-1][0] - s[0][0] for _, s in legs)
        series = []
        while not series or not fitness.leg_over(series, target, left):
            robot = gt.robot(clock.tick(), self.unum)
            if robot is not None:
                series.append((clock.played, robot))
        return series


class SprintTask(PlayerTask):
    name = "sprint"
    unum = 2
    ignored = SHOT_TUNABLES
    about = ("minus the mean m/s over %.0f s from the first step towards a ball %.0f m ahead, "
             "+%.2f per fall" % (scenarios.SPRINT_SECONDS,
                                 scenarios.SPRINT_BALL_X - scenarios.SPRINT_FROM_X,
                                 fitness.WALK_FALL_COST))

    def play(self, monitor, round_):
        sprints = [scenarios.sprint(monitor, self.unum, lane)
                   for lane in fitness.sprint_lanes(round_)]
        return fitness.sprint_cost(sprints), {"sprints": sprints}


class GoalTask(PlayerTask):
    name = "goal"
    unum = 2
    refused_walk_cost = fitness.GOAL_MISS_PENALTY
    about = ("seconds to goal from each spot (%.0f + %.0f without a goal), +%.0f per fall"
             % (fitness.GOAL_SECONDS, fitness.GOAL_MISS_PENALTY, fitness.GOAL_FALL_COST))

    def play(self, monitor, round_):
        spots = [self.shoot_from(monitor, spot) for spot in fitness.goal_spots(round_)]
        return fitness.goal_cost(spots), {"spots": spots}

    def tally(self, details):
        spots = [s for d in details for s in d["spots"]]
        return "%d of %d spots scored, %d falls" % (
            sum(s["scored"] for s in spots), len(spots), sum(s["falls"] for s in spots))

    def shoot_from(self, monitor, spot):
        move_robot(monitor, self.unum, spot[0] - fitness.BEHIND, spot[1], 0.0)
        monitor.place_ball(*spot)
        # Play goes on only once the ball is out of the goal: set going with the last goal's
        # ball still in it, the server counts that goal again (a few frames into this spot, as
        # the trainer's commands take effect late).
        monitor.play_on()
        wait_for_ball_in_play(monitor, spot)
        clock = Clock(monitor)
        clock.wait(0.1)  # the move shows in the frames
        score, series, outcome = list(clock.frame["score"]), [], None
        while outcome is None and clock.played < fitness.GOAL_SECONDS:
            frame = clock.tick()
            robot = gt.robot(frame, self.unum)
            if robot is not None:
                series.append((clock.played, robot))
            outcome = fitness.spot_outcome(frame, score)
        judged = fitness.judge_spot(series, outcome)
        judged["spot"] = list(spot)
        return judged


class KickTask(Task):
    """Searches the straight kick: its key poses and paces (scripts/make-motions.py's
    kick_straight_ rows) and the player's placing and playback rows (KICK_PLAYER_TUNABLES),
    with the kick switched on as params/kick.json does. Each trial writes its motions into its
    folder (--motions) and the player's rows into a params file (--params)."""

    name = "kick"
    unum = scenarios.KICK_STRIKER
    about = ("per shot minus the metres along the aim, +%.2f per degree of side error beyond "
             "%.0f, +%.1f per second from the placing to the touch beyond %.0f, +%.0f per fall"
             % (fitness.KICK_SIDE_COST, fitness.KICK_SIDE_FREE, fitness.KICK_TIME_COST,
                fitness.KICK_TIME_FREE, fitness.KICK_FALL_COST))

    @classmethod
    def read_table(cls, env):
        player = read_table([os.path.join(env.build, "vandrel")], "the player")
        motions = read_table([PYTHON, MAKE_MOTIONS], "scripts/make-motions.py")
        return ([t for t in player if t["name"] in KICK_PLAYER_TUNABLES]
                + [t for t in motions if is_kick_motion_row(t["name"])])

    def evaluate(self, params, round_, env):
        with env.folder() as folder:
            motions, player = split_kick(params)
            write_motions(motions, folder)
            path = os.path.join(folder, "params.json")
            write_json(path, player)
            with env.session(folder, [self.unum],
                             ["--params=" + path, "--motions=" + folder]) as monitor:
                log = os.path.join(folder, "player-%d.log" % self.unum)
                shots = [scenarios.kick(monitor, self.unum, draw, log)
                         for draw in fitness.kick_draws(round_)]
        return fitness.kick_cost(shots), {"shots": shots}

    def tally(self, details):
        shots = [s for d in details for s in d["shots"]]
        touched = [s for s in shots if s["time"] is not None]
        line = "travel median %.2f m of %d shots, %d kicked, %d within %.0f degrees" % (
            statistics.median(s["travel"] for s in shots), len(shots),
            sum(s.get("kicked", False) for s in shots),
            sum(abs(s["side"]) <= fitness.KICK_SIDE_FREE for s in touched),
            fitness.KICK_SIDE_FREE)
        if touched:
            line += ", placed to the touch median %.2f s" % statistics.median(
                s["time"] for s in touched)
        return line + ", %d falls" % sum(s["falls"] for s in shots)

    def write_outputs(self, params, out):
        motions, player = split_kick(params)
        write_json(os.path.join(out, "best-player.json"), player)
        write_motions(motions, os.path.join(out, "motions"))
        return {"player": "best-player.json", "motions": "motions/"}


# The player's rows the kick task searches, and the values its player always plays with: the
# kick switched on as params/kick.json has it.
KICK_PLAYER_TUNABLES = ("kick_ball_ahead", "kick_ball_inside", "kick_tolerance_ahead",
                        "kick_tolerance_side", "kick_speed_divisor")
KICK_SWITCHED_ON = {"use_kick": 1, "ball_aligned_angle": 0.45}


def is_kick_motion_row(name):
    return name.startswith("kick_straight_")


def split_kick(params):
    """The kick task's values as (make-motions.py's params, the player's params)."""
    motions = {k: v for k, v in params.items() if is_kick_motion_row(k)}
    player = dict(KICK_SWITCHED_ON)
    player.update((k, v) for k, v in params.items() if not is_kick_motion_row(k))
    return motions, player


class GetupTask(Task):
    """Searches the get-up motions' tunables (scripts/make-motions.py --params-table): each trial
    writes its motions into its folder and the player reads them from there (--motions)."""

    name = "getup"
    unum = 1  # the goalkeeper stands its ground once up, so nothing else moves it
    about = "mean seconds from landing to standing, %.0f for a drop that does not stand" % (
        fitness.GETUP_FAILURE)

    @classmethod
    def read_table(cls, env):
        table = read_table([PYTHON, MAKE_MOTIONS], "scripts/make-motions.py")
        # The shots and the get-ups of dataGetup/ are written by the same script but never
        # played here.
        return [t for t in table if not t["name"].startswith(("kick_", GETUP_KEYS_PREFIX))]

    def evaluate(self, params, round_, env):
        with env.folder() as folder:
            write_motions(params, folder)
            with env.session(folder, [self.unum], ["--motions=" + folder]) as monitor:
                drops = scenarios.drop_round(monitor, self.unum, round_)
        return fitness.getup_cost(drops), {"drops": drops}

    def write_outputs(self, params, out):
        write_motions(params, os.path.join(out, "motions"))
        return {"motions": "motions/"}


GETUP_KEYS_PREFIX = "getup_"
# The rows getup-keys never moves: the front get-up ends in the walk's start pose, from which
# the first steps after it are walked.
GETUP_KEYS_FIXED = {"getup_front_to_walk_start": 1}


class GetupKeysTask(Task):
    """Searches the get-ups of dataGetup/ over their key poses (scripts/make-motions.py's getup_
    rows) on one robot type, played with searched_getups on: the goalkeeper dropped at each
    heading, each get-up timed from lying still and watched for a second fall."""

    name = "getup-keys"
    unum = 1
    robot_type = 0
    about = ("mean seconds from lying still to standing, %.0f for a drop that does not stand, "
             "+%.0f for one that falls again within %.0f s" % (
                 fitness.GETUP_FAILURE, fitness.GETUP_REFALL_COST, gt.REFALL_WINDOW))

    @classmethod
    def read_table(cls, env):
        table = read_table([PYTHON, MAKE_MOTIONS], "scripts/make-motions.py")
        return [t for t in table if t["name"].startswith(GETUP_KEYS_PREFIX)
                and t["name"] not in GETUP_KEYS_FIXED]

    def evaluate(self, params, round_, env):
        with env.folder() as folder:
            write_motions(dict(params, **GETUP_KEYS_FIXED), folder)
            path = os.path.join(folder, "params.json")
            write_json(path, {"searched_getups": 1})
            options = ["--params=" + path, "--motions=" + folder, "--type=%d" % self.robot_type]
            with env.session(folder, [self.unum], options) as monitor:
                drops = scenarios.drop_round(monitor, self.unum, round_)
        return fitness.getup_keys_cost(drops), {"drops": drops}

    def tally(self, details):
        drops = [d for detail in details for d in detail["drops"]]
        stood = [d["from_still"] for d in drops if d["stood"]]
        line = "%d/%d stood" % (len(stood), len(drops))
        if stood:
            line += ", from lying still median %.2f s, max %.2f s" % (statistics.median(stood),
                                                                     max(stood))
        return line + ", %d fell again" % sum(d["refell"] for d in drops)

    def write_outputs(self, params, out):
        write_motions(dict(params, **GETUP_KEYS_FIXED), os.path.join(out, "motions"))
        return {"motions": "motions/"}


class GetupKeysType2Task(GetupKeysTask):
    name = "getup-keys-2"
    robot_type = 2


class GetupKeysType4Task(GetupKeysTask):
    name = "getup-keys-4"
    robot_type = 4


def write_motions(params, folder):
    """The motion folders written from make-motions.py's tunables into `folder` (made if
    missing), with the params file."""
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "motions.json")
    write_json(path, params)
    done = subprocess.run([PYTHON, MAKE_MOTIONS, "--params=" + path, "--out=" + folder],
                          capture_output=True, text=True)
    if done.returncode != 0:
        why = (done.stderr.strip().splitlines() or ["no output"])[-1]
        raise TaskError("make-motions.py refused the parameters: " + why)


class SphereTask(PlayerTask):
    """The stand-in: a quadratic bowl over the player's tunables, no server. Options: sleep
    (seconds a trial takes) and noise (the standard deviation of a normal noise added)."""

    name = "sphere"
    heartbeat = (1, 3)  # short, so that a killed worker's trial is seen quickly in the tests
    about = "squared distance from %.0f %% into every range" % (100 * fitness.SPHERE_BOTTOM)

    def __init__(self, tunables, sleep=0.0, noise=0.0):
        super().__init__(tunables)
        self.sleep, self.noise = sleep, noise

    def evaluate(self, params, round_, env):
        time.sleep(self.sleep)
        noise = random.gauss(0.0, self.noise) if self.noise > 0 else 0.0
        return fitness.sphere(params, self.tunables) + noise, {}


TASKS = {task.name: task for task in (
    WalkTask, SprintTask, GetupTask, GetupKeysTask, GetupKeysType2Task, GetupKeysType4Task,
    GoalTask, KickTask, SphereTask)}

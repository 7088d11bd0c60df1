"""The harness for trying the player on the real simulation server (rcssserver3d): the server,
vandrel-monitor on its monitor port, the player processes, and the drop of a robot. Shared by
scripts/real-check and the parameter search (optimize/).

Every failure is a HarnessError whose message is one line.
"""

import ctypes
import json
import os
import queue
import shlex
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import time

import ground_truth as gt

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TEAM = "Korvale"
HEADINGS = (0, 45, 90, 135, 180, 225, 270, 315)
DROP_SPOT = (-4.0, 0.0)
DROP_TIMEOUT = 30.0  # game seconds after a drop before it is judged a failure
SETTLE_FRAMES = 50  # monitor frames (two cycles each) the players get to beam before the kick-off
FRAME_WAIT = 20.0  # wall seconds without a monitor frame after which the server has stalled
PR_SET_PDEATHSIG = 1


class HarnessError(Exception):
    """A server, monitor or player that did not do its part; the message is one line."""


def die_with_parent():
    """Run in a child before it starts: the kernel kills it when the process that started it
    ends, even by SIGKILL, so that a killed caller leaves no server running on."""
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


def last_line(path):
    try:
        with open(path, errors="replace") as f:
            lines = [line.strip() for line in f if line.strip()]
    except OSError:
        return ""
    return lines[-1] if lines else ""


def port_free(port):
    """Whether nothing listens on the port and nothing lingers there (a port in TIME_WAIT
    can refuse a server that binds without SO_REUSEADDR)."""
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        try:
            s.bind(("127.0.0.1", port))
            return True
        except OSError:
            return False


def wait_for_port(process, port, log):
    deadline = time.time() + 30
    while time.time() < deadline:
        if process.poll() is not None:
            raise HarnessError("the server stopped at start (see its log %s)" % log)
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return
        except OSError:
            time.sleep(0.1)
    raise HarnessError("the server did not open port %d" % port)


class Server:
    """rcssserver3d with the player's field (21 x 14, goal width 2) and eleven plain Naos allowed,
    its settings in a folder of its own."""

    def __init__(self, prefix, agent_port, monitor_port, sync, logs):
        binary = os.path.join(prefix, "bin", "rcssserver3d")
        if not os.access(binary, os.X_OK):
            raise HarnessError("no server at %s" % binary)
        self.home = tempfile.mkdtemp(prefix="real-check-home-", dir=logs)
        settings = os.path.join(self.home, ".simspark")
        os.makedirs(settings)
        self._settings(prefix, settings)
        env = dict(os.environ, HOME=self.home, SPARK_FAST_TIME="true" if sync else "false")
        libs = [os.path.join(prefix, "lib", name) for name in ("simspark", "rcssserver3d")]
        env["LD_LIBRARY_PATH"] = ":".join(libs + [env.get("LD_LIBRARY_PATH", "")]).rstrip(":")
        self.log_path = os.path.join(logs, "server.log")
        self.log = open(self.log_path, "w")
        self.process = subprocess.Popen(
            [binary, "--agent-port", str(agent_port), "--server-port", str(monitor_port)],
            cwd=self.home, env=env, stdout=self.log, stderr=subprocess.STDOUT,
            preexec_fn=die_with_parent)
        wait_for_port(self.process, monitor_port, self.log_path)

    @staticmethod
    def _settings(prefix, settings):
        share = os.path.join(prefix, "share")
        with open(os.path.join(share, "simspark", "spark.rb")) as f:
            spark = f.read()
        # One thread: the physics steps in the same order on every run.
        spark = "\n".join("$serverMultiThreadedMode = false"
                          if line.startswith("$serverMultiThreadedMode =") else line
                          for line in spark.split("\n"))
        with open(os.path.join(settings, "spark.rb"), "w") as f:
            f.write(spark)
        shutil.copy(os.path.join(share, "simspark", "kerosin.rb"), settings)
        values = {"FieldLength": "21.0", "FieldWidth": "14.0", "GoalWidth": "2.0",
                  "MaxRobotTypeCount": "11", "MinRobotTypesCount": "1",
                  "MaxSumTwoRobotTypes": "11"}
        lines = []
        with open(os.path.join(share, "rcssserver3d", "naosoccersim.rb")) as f:
            for line in f.read().split("\n"):
                for name, value in values.items():
                    if line.strip().startswith("addSoccerVar('%s'," % name):
                        line = "addSoccerVar('%s', %s)" % (name, value)
                lines.append(line)
        with open(os.path.join(settings, "naosoccersim.rb"), "w") as f:
            f.write("\n".join(lines))

    def stop(self):
        self.process.kill()  # it may sit on SIGTERM for a while
        self.process.wait()
        self.log.close()


class CommandServer:
    """A server in sync mode started by a command of the user's: COMMAND --agent-port=N
    --monitor-port=M --sync, in a session of its own with TMPDIR pointing into `logs` (where a
    wrapper keeps its settings)."""

    def __init__(self, command, agent_port, monitor_port, logs):
        words = shlex.split(command)
        if not words or not shutil.which(words[0]):
            raise HarnessError("no server command %s" % (words[0] if words else "(empty)"))
        self.log_path = os.path.join(logs, "server.log")
        self.log = open(self.log_path, "w")
        self.process = subprocess.Popen(
            words + ["--agent-port=%d" % agent_port, "--monitor-port=%d" % monitor_port, "--sync"],
            env=dict(os.environ, TMPDIR=logs), stdout=self.log, stderr=subprocess.STDOUT,
            start_new_session=True, preexec_fn=die_with_parent)
        try:
            wait_for_port(self.process, monitor_port, self.log_path)
        except HarnessError:
            self.stop()
            raise

    def stop(self):
        # A wrapper may have started the server as a child: the whole session goes.
        try:
            os.killpg(self.process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.process.wait()
        self.log.close()


class Monitor:
    """vandrel-monitor: frames in, trainer commands out."""

    def __init__(self, build, port, logs):
        binary = os.path.join(build, "vandrel-monitor")
        if not os.access(binary, os.X_OK):
            raise HarnessError("no %s: build it first (cmake --build %s)" % (binary, build))
        self.log_path = os.path.join(logs, "monitor.log")
        self.errors = open(self.log_path, "w")
        self.process = subprocess.Popen([binary, "--port=%d" % port, "--every=2"],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=self.errors, text=True, bufsize=1,
                                        preexec_fn=die_with_parent)
        self.frames = queue.Queue()
        self.last = None
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            try:
                self.frames.put(json.loads(line))
            except ValueError:
                continue
        self.frames.put(None)

    def send(self, command):
        try:
            self.process.stdin.write(command + "\n")
            self.process.stdin.flush()
        except OSError:
            raise HarnessError("the monitor ended: %s" % last_line(self.log_path))

    def next_frame(self, timeout=FRAME_WAIT):
        try:
            frame = self.frames.get(timeout=timeout)
        except queue.Empty:
            raise HarnessError("no monitor frame for %.0f s: the server stalled" % timeout)
        if frame is None:
            why = last_line(self.log_path)
            raise HarnessError("the monitor stream ended" + (": " + why if why else ""))
        self.last = frame
        return frame

    def until(self, test, game_seconds, wall_seconds=600.0):
        """Frames until test(frame) is true or game time has gone on by game_seconds; returns
        the frames read, the last one included."""
        frames = [self.next_frame()]
        start, wall = frames[0]["time"], time.time() + wall_seconds
        while not test(frames[-1]) and frames[-1]["time"] - start < game_seconds:
            if time.time() > wall:
                break
            frames.append(self.next_frame())
        return frames

    def stop(self):
        self.process.kill()
        self.process.wait()
        self.errors.close()


class Team:
    """Player processes, started a few tenths of a second apart (a sync server stalls the
    registration of players that connect in the same instant), in the folder `cwd` (where the
    player writes its walk start pose) with `options` added to each one's command line."""

    def __init__(self, build, port, numbers, sync, logs, cwd=ROOT, options=()):
        binary = os.path.join(build, "vandrel")
        if not os.access(binary, os.X_OK):
            raise HarnessError("no %s: build it first" % binary)
        self.processes = []
        for n in numbers:
            log_path = os.path.join(logs, "player-%d.log" % n)
            with open(log_path, "w") as log:
                process = subprocess.Popen(
                    [binary, "--port=%d" % port, "--num=%d" % n, "--team=" + TEAM]
                    + (["--sync"] if sync else []) + list(options),
                    cwd=cwd, stdout=log, stderr=subprocess.STDOUT, preexec_fn=die_with_parent)
            self.processes.append((n, process, log_path))
            time.sleep(0.4)

    def check(self):
        """Raises if a player has ended."""
        for n, process, log_path in self.processes:
            if process.poll() is not None:
                raise HarnessError("player %d ended with status %d: %s"
                                   % (n, process.returncode, last_line(log_path)))

    def stop(self):
        for _, process, _ in self.processes:
            process.kill()
            process.wait()


def series_of(frames, unum):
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
    monitor.send("(kickOff Left)")
    monitor.until(lambda f: f["play_mode"] == "PlayOn", 1e9, 60)


def played_step(previous, frame):
    """Game seconds from one frame to the next, two cycles while the clock stands (the referee
    stops it near the end of a half, in a goal's pause and before a kick-off)."""
    step = frame["time"] - previous["time"]
    return step if 0 < step < 0.1 else 0.04


SPRINT_FROM_X, SPRINT_BALL_X = -8.0, 7.0  # the striker's start and the ball, 15 m apart
SPRINT_SECONDS = 10.0  # game seconds judged from the first step
SPRINT_SETTLE = 2.0  # game seconds held where it was put before the walk may start


def sprint(monitor, unum, lane=0.0):
    """A sprint along the line y = `lane`: the striker held upright at its start facing the
    ball, then let go; judged by ground_truth.sprint (None: it never set off in time)."""
    hold_for_sprint(monitor, unum, lane)
    frames = monitor.until(lambda f: False, SPRINT_SETTLE + SPRINT_SECONDS + 8.0)
    return gt.sprint(series_of(frames, unum), (SPRINT_BALL_X, lane), SPRINT_SECONDS)


# Metres: the torso of a robot moved onto the field that was not standing (its walk's crouch
# with a margin). A standing one keeps its height: dropped from higher it lands hard and falls.
START_HEIGHT = 0.32


def move_height(robot):
    """The torso height to move `robot` (a frame's, or None) to."""
    return robot["pos"][2] + 0.02 if robot and gt.is_standing(robot) else START_HEIGHT


def hold_for_sprint(monitor, unum, lane):
    """The move is sent again every frame, at one height (move_height's), so the robot stands
    still however it was walking: sent once, a walking robot steps on while it settles, and
    moved to where it is measured each time, it rises frame by frame and falls when let go."""
    z = move_height(gt.robot(monitor.last, unum))
    for _ in range(int(SPRINT_SETTLE / 0.04)):  # a frame every other cycle
        monitor.send("(agent (unum %d)(team Left)(move %g %g %g -90))"
                     % (unum, SPRINT_FROM_X, lane, z))
        monitor.send("(ball (pos %g %g 0.042)(vel 0 0 0))" % (SPRINT_BALL_X, lane))
        monitor.next_frame()


def drop(monitor, unum, heading, spot=DROP_SPOT):
    """Lifts the robot 3 m above `spot`, facing `heading` degrees, lets it fall and judges its
    get-up (ground_truth.judge_drop)."""
    monitor.send("(agent (unum %d)(team Left)(move %g %g 3 %g))"
                 % (unum, spot[0], spot[1], heading - 90))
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
            monitor.send("(playMode PlayOn)")
        if len(frames) % 25 == 0 and gt.judge_drop(series_of(frames, unum))["stood"]:
            break
    return gt.judge_drop(series_of(frames, unum))

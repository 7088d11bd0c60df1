"""Starting and stopping a real simulation server (rcssserver3d) and the players on it.

A server is started either from an install prefix (its settings written into a folder of the
run's own: the player's 21 x 14 field, eleven plain Naos allowed, one physics thread) or by a
command of the user's that takes --agent-port=N --monitor-port=M [--sync] (such as run-server).
Either way it gets the first free pair of toolkit.ports' candidates, and counts as started once
it is the one that listens on both ports: a server that cannot bind a port runs on without it,
and the players would join another program's server.

A sync server waits for every connected agent's (syn) before it steps, except in an agent's
first five cycles from its connection: the (syn) is taken by a part of the robot's body, which
the agent's scene request has the server build in a cycle. A scene request that comes after
those cycles (the players on the field answering fast, the new one still building itself after
connecting) holds the server for good: it waits for the (syn), the agent for its first message.
So a player joins a sync server with the players on the field stopped until it has sent its
request (start_asking).

Every failure is a HarnessError whose message is one line.
"""

import contextlib
import ctypes
import os
import shlex
import shutil
import signal
import subprocess
import tempfile
import time
from typing import Callable, List, Optional, Sequence, Tuple

import psutil

from toolkit import ports

TEAM = "Korvale"
START_WAIT_SECONDS = 60.0  # for a server to listen on its ports
UNKNOWN_LOOKS = 10  # looks, 0.1 s apart, at a listener whose process is not known yet
PLAYER_SPACING = 0.4  # seconds between players started together on a server in real time
REQUEST_LOOK_SECONDS = 0.01  # between looks at whether a starting player waits for the server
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


def prefix_settings(prefix, settings):
    """The server's settings files in the folder `settings` (its ~/.simspark)."""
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


def prefix_launcher(prefix, sync, logs):
    """How to start the rcssserver3d installed under `prefix` on a pair of ports: a function
    (agent, monitor) -> (argv, environment)."""
    binary = os.path.join(prefix, "bin", "rcssserver3d")
    if not os.access(binary, os.X_OK):
        raise HarnessError("no server at %s" % binary)
    home = tempfile.mkdtemp(prefix="real-check-home-", dir=logs)
    settings = os.path.join(home, ".simspark")
    os.makedirs(settings)
    prefix_settings(prefix, settings)
    env = dict(os.environ, HOME=home, SPARK_FAST_TIME="true" if sync else "false")
    libs = [os.path.join(prefix, "lib", name) for name in ("simspark", "rcssserver3d")]
    env["LD_LIBRARY_PATH"] = ":".join(libs + [env.get("LD_LIBRARY_PATH", "")]).rstrip(":")

    def launch(agent, monitor):
        return [binary, "--agent-port", str(agent), "--server-port", str(monitor)], env
    return launch


def command_launcher(command, sync, logs):
    """How to start a server by the user's COMMAND --agent-port=N --monitor-port=M [--sync],
    with TMPDIR pointing into `logs` (where a wrapper keeps its settings)."""
    words = shlex.split(command)
    if not words or not shutil.which(words[0]):
        raise HarnessError("no server command %s" % (words[0] if words else "(empty)"))
    env = dict(os.environ, TMPDIR=logs)

    def launch(agent, monitor):
        return words + ["--agent-port=%d" % agent, "--monitor-port=%d" % monitor] + (
            ["--sync"] if sync else []), env
    return launch


class RealServer:
    """A server started by `launch` on the first free pair of ports from `first`, its output
    in `log`, in a session of its own (a wrapper may start the server as its child)."""

    def __init__(self, launch: Callable, first: Tuple[int, int], log: str,
                 wait: Optional[float] = None) -> None:
        self.log_path = log
        self.process: Optional[subprocess.Popen] = None
        wait = START_WAIT_SECONDS if wait is None else wait
        taken = []
        for agent, monitor in ports.candidates(first):
            if not (ports.port_is_free(agent) and ports.port_is_free(monitor)):
                taken.append("%d/%d" % (agent, monitor))
                continue
            argv, env = launch(agent, monitor)
            with open(log, "w") as out:
                self.process = subprocess.Popen(argv, env=env, stdout=out,
                                                stderr=subprocess.STDOUT, start_new_session=True,
                                                preexec_fn=die_with_parent)
            try:
                if self.listening(agent, monitor, wait):
                    self.agent_port, self.monitor_port = agent, monitor
                    return
            except HarnessError:
                self.stop()
                raise
            # Another program took a port between the look and the server's start.
            taken.append("%d/%d" % (agent, monitor))
            self.stop()
        raise HarnessError("no free ports for the server: %s are taken" % ", ".join(taken))

    def listening(self, agent: int, monitor: int, wait: float) -> bool:
        """Whether the server came to listen on both ports (false where another program does)."""
        deadline = time.monotonic() + wait
        unknown = 0
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise HarnessError("the real server ended at its start (see its log %s)"
                                   % self.log_path)
            listening = ports.listeners((agent, monitor))
            if all(listening.values()):
                try:
                    children = psutil.Process(self.process.pid).children(recursive=True)
                except psutil.NoSuchProcess:
                    continue  # it has just ended: the next look says so
                ours = {self.process.pid, *(child.pid for child in children)}
                if all(pids & ours for pids in listening.values()):
                    return True
                # A socket bound while psutil went through the processes has no process yet
                # (nor has another user's, for good): looked at again a few times.
                if not any(None in pids for pids in listening.values()) \
                        or unknown == UNKNOWN_LOOKS:
                    return False
                unknown += 1
            time.sleep(0.1)
        raise HarnessError("the real server did not listen on %d and %d within %.0f s"
                           % (agent, monitor, wait))

    def stop(self) -> None:
        # It may sit on SIGTERM for a while: its whole session goes.
        if self.process is None:
            return
        if self.process.poll() is None:
            try:
                os.killpg(self.process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        self.process.wait()

    def tail(self, lines: int = 3) -> str:
        try:
            with open(self.log_path, errors="replace") as file:
                return "".join(file.readlines()[-lines:])
        except OSError:
            return ""


def ended(number: int, process: subprocess.Popen, log: str) -> None:
    """Raises if the player has ended."""
    if process.poll() is not None:
        raise HarnessError("player %d ended with status %d: %s"
                           % (number, process.returncode, last_line(log)))


def player_command(binary: str, port: int, number: int, team: str, sync: bool,
                   options: Sequence[str] = (), robot_type: Optional[int] = None) -> List[str]:
    return ([binary, "--port=%d" % port, "--team=" + team, "--num=%d" % number]
            + ([] if robot_type is None else ["--type=%d" % robot_type])
            + (["--sync"] if sync else []) + list(options))


def start_player(command: List[str], cwd: str, log: str, quiet: bool = False) -> subprocess.Popen:
    """One player process in the folder `cwd` (where it writes its walk start pose), its errors
    in `log`, and its output too unless `quiet`."""
    with open(log, "w") as out:
        return subprocess.Popen(command, cwd=cwd, stdout=subprocess.DEVNULL if quiet else out,
                                stderr=out if quiet else subprocess.STDOUT,
                                preexec_fn=die_with_parent)


@contextlib.contextmanager
def field_stopped(players):
    """The players stopped: a sync server cannot step without their (syn)."""
    stopped = [p for p in players if p.poll() is None]
    for player in stopped:
        player.send_signal(signal.SIGSTOP)
    try:
        yield
    finally:
        for player in stopped:
            player.send_signal(signal.SIGCONT)


def waits_for_server(player: subprocess.Popen, agent_port: int) -> bool:
    """Whether the player is connected to the server and waits: the server never speaks first,
    so the player has sent its scene request (ours does not sleep between the two)."""
    try:
        process = psutil.Process(player.pid)
        # psutil 6 renamed connections (Debian 12 has 5.9).
        connections = getattr(process, "net_connections", process.connections)
        return process.status() == psutil.STATUS_SLEEPING and any(
            c.status == psutil.CONN_ESTABLISHED and c.raddr and c.raddr.port == agent_port
            for c in connections(kind="tcp"))
    except psutil.Error:
        return False  # it has just ended: the caller's check says so


def start_asking(start: Callable[[], subprocess.Popen], field: Sequence[subprocess.Popen],
                 agent_port: int, check: Callable[[subprocess.Popen], None]) -> subprocess.Popen:
    """A player started by `start` on a sync server with the players of `field` stopped until
    it has asked for its body; `check(player)` raises to give it up."""
    with field_stopped(field):
        player = start()
        looks = 0
        # Two looks in a row: a player busy building itself is seldom caught asleep twice.
        while looks < 2:
            check(player)
            looks = looks + 1 if waits_for_server(player, agent_port) else 0
            time.sleep(REQUEST_LOOK_SECONDS)
    return player


class Team:
    """Player processes in the folder `cwd` with `options` added to each one's command line: on
    a sync server each asks for its body with the others stopped, on one in real time they start
    PLAYER_SPACING apart."""

    def __init__(self, build, port, numbers, sync, logs, cwd, options=()):
        binary = os.path.join(build, "vandrel")
        if not os.access(binary, os.X_OK):
            raise HarnessError("no %s: build it first" % binary)
        self.processes = []
        for n in numbers:
            log = os.path.join(logs, "player-%d.log" % n)
            command = player_command(binary, port, n, TEAM, sync, options)
            if sync:
                deadline = time.monotonic() + START_WAIT_SECONDS

                def check(process, n=n, log=log, deadline=deadline):
                    ended(n, process, log)
                    if time.monotonic() > deadline:
                        raise HarnessError("player %d did not ask for its body within %.0f s"
                                           % (n, START_WAIT_SECONDS))
                process = start_asking(lambda: start_player(command, cwd, log),
                                       [p for _, p, _ in self.processes], port, check)
            else:
                process = start_player(command, cwd, log)
                time.sleep(PLAYER_SPACING)
            self.processes.append((n, process, log))

    def log(self, number):
        """The log file of player `number`."""
        return next(log for n, _, log in self.processes if n == number)

    def check(self):
        """Raises if a player has ended."""
        for n, process, log in self.processes:
            ended(n, process, log)

    def stop(self):
        for _, process, _ in self.processes:
            process.kill()
            process.wait()

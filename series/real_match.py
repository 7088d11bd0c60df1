"""One match of a series on the real simulation server (rcssserver3d), in sync mode unless
--real-time.

It starts the server on ports of the match's own (from its job slot, moved on where another
program listens), vandrel-monitor on the server's monitor port, the left team and then the right
team (each player with --sync in sync mode, and --params=params.json where the entrant has one),
sends the kick-off once every robot is on the field, and follows the ground truth until the
game time reaches the duration. It prints the match's record as the practice server's matches
do: {"match": N, "seed": S, "summary": {...}}, the summary carrying what the monitor shows
(score, goals, falls and get-ups from the torso's tilt, distance walked as WalkMeter measures
it), how many players had to join again and the CPU time the match's processes took. The real
server has its own noise: the seed is only recorded.

A sync server waits for every connected agent's (syn) before it steps, except in an agent's
first five cycles from its connection: the (syn) is taken by a part of the robot's body, which
the agent's scene request has the server build in a cycle. A scene request that comes after
those cycles (the players on the field answering fast, the new one still building itself after
connecting) holds the server for good: it waits for the (syn), the agent for its first message.
Players therefore join one at a time, the players on the field stopped until the new one has
sent its request and waits for the server; one whose arrival stops the frames all the same is
dropped, which frees the server, and started again.
"""

import argparse
import collections
import contextlib
import errno
import json
import math
import os
import resource
import select
import shlex
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
from typing import Deque, Dict, Iterable, List, Optional, Set, Tuple

import psutil

# The team's robot types: shipped beside this file, or in the tree's scripts/lib.
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "scripts", "lib")]
from team_types import TEAM_TYPES  # noqa: E402

# A torso tilted further than this from upright has fallen; it stands again below the second.
FALLEN_TILT_DEG = 60.0
STANDING_TILT_DEG = 30.0
# ... and this high: sitting up on the way from the back to the front is upright but low (about
# 0.15 m), and would count that roll as a get-up and a fall.
STANDING_HEIGHT = 0.26
MONITOR_EVERY = 5  # frames per monitor line
FRAME_SECONDS = 0.04  # the server sends a monitor frame every other 20 ms cycle
# The robots beam in BeforeKickOff; the kick-off comes once they have had this long.
SETTLE_SECONDS = 2.0
START_WAIT_SECONDS = 60.0
SPACING_LINES = 2  # monitor lines between one player's arrival and the next one's start
# While a player joins, no line for this long, and for this many times the longest of the last
# few gaps between lines (a loaded machine spaces them out), means the joining player holds the
# server.
JOIN_STALL_SECONDS = 4.0
JOIN_STALL_GAPS = 8
RECENT_GAPS = 20
JOIN_TRIES = 5
REQUEST_LOOK_SECONDS = 0.01  # between looks at whether a starting player waits for the server
# With 22 robots a line comes about every half second; with no line for this long the server
# has stopped for good.
FRAME_WAIT_SECONDS = 30.0
# A torso that moves further than this from one monitor line to the next (0.2 s) was moved by
# the server, a beam or a rule's placement: about four times the fastest walk.
JUMP_METRES = 0.3
# Ports tried for a match: its slot's pair, then the same pair this far up, and so on.
PORT_STRIDE = 1000
PORT_CANDIDATES = 5


class WalkMeter:
    """Distance walked as the practice server measures it: the torso's position at each line,
    averaged over each whole second of game time; the path through the means of consecutive
    seconds in which the robot stood upright at every line and was not moved by the server."""

    def __init__(self) -> None:
        self.distance = 0.0
        self.second: Optional[int] = None
        self.points: List[Tuple[float, float]] = []
        self.clean = True
        self.last_mean: Optional[Tuple[int, Tuple[float, float]]] = None  # of a clean second
        self.last_point: Optional[Tuple[float, float]] = None

    def feed(self, time: float, x: float, y: float, upright: bool) -> None:
        second = math.floor(time + 1e-6)
        if second != self.second:
            self.close()
            self.second, self.points, self.clean = second, [], True
        jumped = (self.last_point is not None
                  and math.hypot(x - self.last_point[0], y - self.last_point[1]) > JUMP_METRES)
        self.clean = self.clean and upright and not jumped
        self.points.append((x, y))
        self.last_point = (x, y)

    def close(self) -> None:
        """Ends the current second; the last one of a half, never whole, is never closed."""
        if self.second is None or not self.clean:
            self.last_mean = None
            return
        mean = (sum(p[0] for p in self.points) / len(self.points),
                sum(p[1] for p in self.points) / len(self.points))
        if self.last_mean is not None and self.last_mean[0] == self.second - 1:
            last = self.last_mean[1]
            self.distance += math.hypot(mean[0] - last[0], mean[1] - last[1])
        self.last_mean = (self.second, mean)


class GroundTruth:
    """What a match's monitor lines add up to, in the practice server's summary format."""

    def __init__(self) -> None:
        self.frame: dict = {}
        self.kicked_off = False
        self.goals: List[dict] = []
        self.players: Dict[Tuple[str, int], dict] = {}
        self.walks: Dict[Tuple[str, int], WalkMeter] = {}

    def robots(self, side: str) -> int:
        return sum(r.get("team") == side for r in self.frame.get("robots", []))

    def game_time(self) -> float:
        return float(self.frame.get("time", 0.0))

    def feed(self, frame: dict) -> None:
        previous = self.frame.get("score", [0, 0])
        score = frame.get("score", previous)
        if self.kicked_off:
            for index, side in enumerate(("left", "right")):
                for _ in range(max(0, score[index] - previous[index])):
                    self.goals.append({"team": side, "game_time": float(frame.get("time", 0.0)),
                                       "time": float(frame.get("time", 0.0))})
        self.kicked_off = self.kicked_off or frame.get("play_mode") not in ("BeforeKickOff", "", None)
        self.frame = frame
        for robot in frame.get("robots", []):
            self.follow(robot)

    def follow(self, robot: dict) -> None:
        # A body whose player has not sent its init yet has no team: not a player yet.
        if robot.get("team") not in ("left", "right"):
            return
        key = (robot["team"], int(robot.get("unum", 0)))
        player = self.players.setdefault(key, {"team": key[0], "unum": key[1], "falls": 0,
                                               "getups": 0, "fallen": False,
                                               "fallen_since": None, "longest_lying": 0.0})
        tilt = float(robot.get("tilt", 0.0))
        x, y, z = robot.get("pos", [0.0, 0.0, 0.0])[:3]
        # Robots come onto the field however they land: before the kick-off the state is
        # followed, not counted.
        upright = tilt < STANDING_TILT_DEG and z >= STANDING_HEIGHT
        was_standing = not player["fallen"]
        now = float(self.frame.get("time", 0.0))
        if was_standing and tilt > FALLEN_TILT_DEG:
            player["fallen"] = True
            player["falls"] += self.kicked_off
            player["fallen_since"] = now
        elif not was_standing and upright:
            player["fallen"] = False
            player["getups"] += self.kicked_off
        # Game seconds down in one go; before the kick-off the clock stands at 0, so lying then
        # counts from the kick-off.
        if player["fallen"] and self.kicked_off:
            player["longest_lying"] = max(player["longest_lying"],
                                          now - (player["fallen_since"] or 0.0))
        # Walked: from the kick-off on, not the beams before it.
        if self.kicked_off:
            self.walks.setdefault(key, WalkMeter()).feed(now, x, y, upright)
        player.update({"x": x, "y": y, "heading": robot.get("heading", 0.0)})

    def summary(self, wall_time: float, stop: str) -> dict:
        score = self.frame.get("score", [0, 0])
        teams = self.frame.get("teams", ["", ""])
        players = []
        for player in sorted(self.players.values(), key=lambda p: (p["team"], p["unum"])):
            side = player["team"]
            name = teams[0] if side == "left" else teams[1] if side == "right" else ""
            walk = self.walks.get((player["team"], player["unum"]))
            entry = dict(player, name=name, distance=round(walk.distance if walk else 0.0, 3),
                         longest_lying=round(player["longest_lying"], 2))
            del entry["fallen_since"]
            players.append(entry)
        return {
            "server": "rcssserver3d",
            "score": {"left": score[0], "right": score[1]},
            "teams": {"left": teams[0], "right": teams[1]},
            "goals": self.goals,
            "duration": self.game_time(),
            "game_time": self.game_time(),
            "mode": self.frame.get("play_mode", ""),
            "stop": stop,
            "wall_time": round(wall_time, 3),
            "players": players,
        }


class MatchError(Exception):
    pass


class Stalled(MatchError):
    pass


class LineReader:
    """Lines from a pipe, each awaited for at most a given time."""

    def __init__(self, stream) -> None:
        self.fd = stream.fileno()
        self.buffer = b""

    def readline(self, timeout: float) -> Optional[str]:
        """The next line; "" at the end of the stream; None when none came within timeout."""
        deadline = time.monotonic() + timeout
        while b"\n" not in self.buffer:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.fd], [], [], left)[0]:
                return None
            chunk = os.read(self.fd, 1 << 16)
            if not chunk:
                line, self.buffer = self.buffer, b""
                return line.decode(errors="replace")
            self.buffer += chunk
        line, _, self.buffer = self.buffer.partition(b"\n")
        return line.decode(errors="replace") + "\n"


def port_is_free(port: int) -> bool:
    # As the server binds: with SO_REUSEADDR, so that connections of an ended match lingering in
    # TIME_WAIT do not count.
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        try:
            probe.bind(("127.0.0.1", port))
        except OSError as error:
            if error.errno in (errno.EADDRINUSE, errno.EACCES):
                return False
            raise
    return True


def port_pairs(base: int, slot: int) -> List[Tuple[int, int]]:
    first = base + 2 * slot
    return [(first + k * PORT_STRIDE, first + k * PORT_STRIDE + 1) for k in range(PORT_CANDIDATES)]


def listeners(ports: Iterable[int]) -> Dict[int, Set[Optional[int]]]:
    """The processes listening on each of the ports."""
    found: Dict[int, Set[Optional[int]]] = {port: set() for port in ports}
    for connection in psutil.net_connections(kind="tcp"):
        if connection.status == psutil.CONN_LISTEN and connection.laddr.port in found:
            found[connection.laddr.port].add(connection.pid)
    return found


class Match:
    def __init__(self, options: argparse.Namespace) -> None:
        self.options = options
        # The monitor's lines as read, for scripts/real-falls and other readings of a match;
        # written line by line, so that a match killed midway keeps what it played.
        self.record = (open(options.record, "w", buffering=1)
                       if getattr(options, "record", None) else None)
        self.work = tempfile.mkdtemp(prefix="vandrel-real-match.")
        self.agent_port = self.monitor_port = 0
        self.processes: List[subprocess.Popen] = []
        self.field: List[subprocess.Popen] = []  # the players on the field
        self.server: Optional[subprocess.Popen] = None
        self.monitor: Optional[subprocess.Popen] = None
        self.lines: Optional[LineReader] = None
        self.truth = GroundTruth()
        self.gaps: Deque[float] = collections.deque(maxlen=RECENT_GAPS)
        self.last_line = 0.0
        self.joins_again = 0
        self.sync = [] if options.real_time else ["--sync"]

    def spawn(self, command: List[str], log: str, **options) -> subprocess.Popen:
        """Starts a process of the match with its output (or errors) in a log of the work
        folder."""
        with open(os.path.join(self.work, log), "w") as file:
            where = "stderr" if "stdout" in options else "stdout"
            options.setdefault("stderr", subprocess.STDOUT)
            process = subprocess.Popen(command, **{**options, where: file})
        self.processes.append(process)
        return process

    def start_server(self) -> None:
        taken = []
        for agent_port, monitor_port in port_pairs(self.options.base_port, self.options.slot):
            if not (port_is_free(agent_port) and port_is_free(monitor_port)):
                taken.append(f"{agent_port}/{monitor_port}")
                continue
            command = shlex.split(self.options.real) + [
                f"--agent-port={agent_port}", f"--monitor-port={monitor_port}", *self.sync]
            # Its settings folder lives under TMPDIR: one of the match's own.
            environment = dict(os.environ, TMPDIR=self.work)
            self.server = self.spawn(command, "server.log", env=environment,
                                     start_new_session=True)
            if self.wait_listening(agent_port, monitor_port):
                self.agent_port, self.monitor_port = agent_port, monitor_port
                return
            # Another program took a port between the look and the server's start.
            taken.append(f"{agent_port}/{monitor_port}")
            self.kill(self.server)
        raise MatchError(f"no free ports for the server: {', '.join(taken)} are taken")

    def wait_listening(self, agent_port: int, monitor_port: int) -> bool:
        """Whether the server came to listen on both ports (false where another program does:
        a server that cannot bind its port runs on without it)."""
        deadline = time.monotonic() + START_WAIT_SECONDS
        while time.monotonic() < deadline:
            if self.server.poll() is not None:
                raise MatchError("the real server ended at its start (see its log)")
            listening = listeners((agent_port, monitor_port))
            if all(listening.values()):
                # The command may be a wrapper that starts the server as its child.
                try:
                    children = psutil.Process(self.server.pid).children(recursive=True)
                except psutil.NoSuchProcess:
                    continue  # it has just ended: the next look says so
                ours = {self.server.pid, *(child.pid for child in children)}
                return all(pids & ours for pids in listening.values())
            time.sleep(0.1)
        raise MatchError(f"the real server did not listen on {agent_port} and {monitor_port} "
                         f"within {START_WAIT_SECONDS:.0f} s")

    def start_monitor(self) -> None:
        binary = os.path.join(self.options.ship, "monitor", "vandrel-monitor")
        self.monitor = self.spawn(
            [binary, f"--port={self.monitor_port}", f"--every={MONITOR_EVERY}"], "monitor.log",
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.lines = LineReader(self.monitor.stdout)
        self.next_frame(START_WAIT_SECONDS)

    def next_frame(self, timeout: Optional[float] = None) -> dict:
        timeout = FRAME_WAIT_SECONDS if timeout is None else timeout
        line = self.lines.readline(timeout)
        if line is None:
            raise Stalled(f"no monitor frame for {timeout:.0f} s: the server stalled "
                          f"(game time {self.truth.game_time():.2f} s, "
                          f"{len(self.truth.frame.get('robots', []))} robots on the field)")
        if not line:
            raise MatchError("the real server closed its monitor port")
        now = time.monotonic()
        if self.last_line:
            self.gaps.append(now - self.last_line)
        self.last_line = now
        frame = json.loads(line)
        self.truth.feed(frame)
        if self.record:
            self.record.write(line if line.endswith("\n") else line + "\n")
        return frame

    def start_player(self, entrant: str, number: int) -> subprocess.Popen:
        folder = os.path.join(self.options.ship, "players", entrant)
        params = ["--params=params.json"] if os.path.isfile(os.path.join(folder, "params.json")) \
            else []
        return self.spawn(
            ["./vandrel", f"--port={self.agent_port}", f"--team={entrant}", f"--num={number}",
             f"--type={TEAM_TYPES[number]}", *self.sync, *params], f"{entrant}{number}.log",
            cwd=folder,
            stdout=subprocess.DEVNULL)

    @contextlib.contextmanager
    def field_stopped(self):
        """The players on the field stopped: a sync server cannot step without their (syn)."""
        stopped = [p for p in self.field if p.poll() is None]
        for player in stopped:
            player.send_signal(signal.SIGSTOP)
        try:
            yield
        finally:
            for player in stopped:
                player.send_signal(signal.SIGCONT)
            self.last_line = 0.0  # the pause is no gap between lines

    def waits_for_server(self, player: subprocess.Popen) -> bool:
        """Whether the player is connected to the server and waits: the server never speaks
        first, so the player has sent its scene request."""
        try:
            process = psutil.Process(player.pid)
            # psutil 6 renamed connections (Debian 12 has 5.9).
            connections = getattr(process, "net_connections", process.connections)
            return process.status() == psutil.STATUS_SLEEPING and any(
                c.status == psutil.CONN_ESTABLISHED and c.raddr and c.raddr.port == self.agent_port
                for c in connections(kind="tcp"))
        except psutil.Error:
            return False  # it has just ended: the caller's next look says so

    def start_asking(self, entrant: str, number: int) -> subprocess.Popen:
        """Starts one player, in sync mode with the field stopped until the player has asked
        for its body (a server in real time never waits for a player)."""
        if self.options.real_time:
            return self.start_player(entrant, number)
        with self.field_stopped():
            player = self.start_player(entrant, number)
            deadline = time.monotonic() + START_WAIT_SECONDS
            looks = 0
            # Two looks in a row: a player busy building itself is seldom caught asleep twice.
            while looks < 2:
                self.check_joining(player, entrant, number, deadline)
                looks = looks + 1 if self.waits_for_server(player) else 0
                time.sleep(REQUEST_LOOK_SECONDS)
        return player

    def check_joining(self, player: subprocess.Popen, entrant: str, number: int,
                      deadline: float) -> None:
        if time.monotonic() > deadline:
            raise MatchError(f"player {number} of team {entrant} did not come onto the field "
                             f"within {START_WAIT_SECONDS:.0f} s")
        if player.poll() is not None:
            raise MatchError(f"player {number} of team {entrant} ended with status "
                             f"{player.returncode} before it came onto the field")

    def join(self, entrant: str, side: str, number: int) -> None:
        """Starts one player and waits until it is on the field; one that holds the server is
        dropped and started again."""
        for _ in range(JOIN_TRIES):
            player = self.start_asking(entrant, number)
            deadline = time.monotonic() + START_WAIT_SECONDS
            try:
                while self.truth.robots(side) < number:
                    self.check_joining(player, entrant, number, deadline)
                    self.next_frame(max(JOIN_STALL_SECONDS,
                                        JOIN_STALL_GAPS * max(self.gaps, default=0.0)))
                for _ in range(SPACING_LINES):
                    self.next_frame()
                self.field.append(player)
                return
            except Stalled:
                self.kill(player)
                self.joins_again += 1
                # Without the player the server goes on; if not, it is stuck for good.
                try:
                    self.next_frame()
                except Stalled as error:
                    raise MatchError(f"{error}, also once player {number} of team {entrant} "
                                     "that held it was dropped") from None
                self.gaps.clear()  # the pause is no measure of the lines' pace
        raise MatchError(f"player {number} of team {entrant} held the server {JOIN_TRIES} times")

    def play(self) -> dict:
        started = time.monotonic()
        self.start_server()
        self.start_monitor()
        for entrant, side in ((self.options.left, "left"), (self.options.right, "right")):
            for number in range(1, self.options.team_size + 1):
                self.join(entrant, side, number)
        for _ in range(round(SETTLE_SECONDS / (MONITOR_EVERY * FRAME_SECONDS))):
            self.next_frame()
        self.monitor.stdin.write("(kickOff Left)\n")
        self.monitor.stdin.flush()
        deadline = time.monotonic() + self.options.wall_limit
        stop = "time"
        while self.truth.game_time() < self.options.duration:
            if time.monotonic() > deadline:
                stop = "wall time limit"
                break
            frame = self.next_frame()
            if frame.get("play_mode") == "GameOver":
                stop = "game over"
                break
        summary = self.truth.summary(time.monotonic() - started, stop)
        summary["joins_again"] = self.joins_again
        return summary

    def kill(self, process: subprocess.Popen) -> None:
        # The server may ignore SIGTERM for a while: its whole process group is killed.
        if process.poll() is None:
            try:
                if process is self.server:
                    os.killpg(process.pid, signal.SIGKILL)
                else:
                    process.kill()
            except ProcessLookupError:
                pass
        process.wait()

    def stop(self) -> None:
        for process in reversed(self.processes):
            self.kill(process)
        if self.monitor is not None:
            for pipe in (self.monitor.stdin, self.monitor.stdout):
                try:
                    pipe.close()
                except BrokenPipeError:
                    pass

    def tail(self) -> str:
        try:
            with open(os.path.join(self.work, "server.log"), errors="replace") as file:
                return "".join(file.readlines()[-3:])
        except OSError:
            return ""


def main(argv: List[str]) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--real", required=True, help="the command that starts a real server")
    parser.add_argument("--ship", default="ship")
    parser.add_argument("--duration", type=float, default=300.0)
    parser.add_argument("--team-size", type=int, default=11)
    parser.add_argument("--slot", type=int, default=1, help="GNU parallel's job slot")
    parser.add_argument("--base-port", type=int, default=3400)
    parser.add_argument("--wall-limit", type=float, default=3600.0)
    parser.add_argument("--real-time", action="store_true",
                        help="a server in real time, players without --sync")
    parser.add_argument("--record", help="a file for the monitor's lines (ground truth)")
    parser.add_argument("match", type=int)
    parser.add_argument("seed", type=int)
    parser.add_argument("left")
    parser.add_argument("right")
    options = parser.parse_args(argv)
    options.ship = os.path.abspath(options.ship)

    def ended(number, _):
        # GNU parallel ends its jobs with SIGTERM when it is stopped: the servers and players go
        # with the match, which says so.
        raise MatchError(f"ended by {signal.Signals(number).name}")

    signal.signal(signal.SIGTERM, ended)
    signal.signal(signal.SIGHUP, ended)
    match = Match(options)
    try:
        summary = match.play()
    except (MatchError, OSError, ValueError) as error:
        print(f"match {options.match} (seed {options.seed}): {error}", file=sys.stderr)
        print(match.tail(), end="", file=sys.stderr)
        return 1
    finally:
        match.stop()
        shutil.rmtree(match.work, ignore_errors=True)
    used = resource.getrusage(resource.RUSAGE_CHILDREN)
    summary["cpu_time"] = round(used.ru_utime + used.ru_stime, 1)
    print(json.dumps({"match": options.match, "seed": options.seed, "summary": summary}))
    score = summary["score"]
    again = {0: "", 1: ", 1 player joined again"}.get(
        match.joins_again, f", {match.joins_again} players joined again")
    print(f"match {options.match} (seed {options.seed}) done on the real server: {options.left} "
          f"{score['left']} : {score['right']} {options.right} in {summary['wall_time']:.1f} s"
          f"{again}", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

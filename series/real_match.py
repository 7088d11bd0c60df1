"""One match of a series on the real simulation server (rcssserver3d) in sync mode.

It starts the server on ports of the match's own (from its job slot), vandrel-monitor on the
server's monitor port, the left team and then the right team (each player with --sync), sends
the kick-off once every robot is on the field, and follows the ground truth until the game time
reaches the duration. It prints the match's record as the practice server's matches do:
{"match": N, "seed": S, "summary": {...}}, the summary carrying what the monitor shows (score,
goals, falls and get-ups from the torso's tilt, distance walked). The real server has its own
noise: the seed is only recorded.
"""

import argparse
import json
import math
import os
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from typing import Dict, List, Optional, Tuple

# A torso tilted further than this from upright has fallen; it stands again below the second.
FALLEN_TILT_DEG = 60.0
STANDING_TILT_DEG = 30.0
# The robots beam in BeforeKickOff; the kick-off comes once they have had this long.
SETTLE_SECONDS = 2.0
START_WAIT_SECONDS = 60.0
SPACING_FRAMES = 2  # monitor lines between one player's arrival and the next one's start
MONITOR_EVERY = 5  # frames per monitor line: 10 lines per second of play
CYCLE_SECONDS = 0.02
FRAME_WAIT_SECONDS = 30


class GroundTruth:
    """What a match's monitor lines add up to, in the practice server's summary format."""

    def __init__(self) -> None:
        self.frame: dict = {}
        self.kicked_off = False
        self.goals: List[dict] = []
        self.players: Dict[Tuple[str, int], dict] = {}
        self.last_position: Dict[Tuple[str, int], Tuple[float, float]] = {}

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
        walking_counts = self.kicked_off  # not the beams before the kick-off
        self.kicked_off = self.kicked_off or frame.get("play_mode") not in ("BeforeKickOff", "", None)
        self.frame = frame
        for robot in frame.get("robots", []):
            self.follow(robot, walking_counts)

    def follow(self, robot: dict, walking_counts: bool) -> None:
        key = (robot.get("team", "unknown"), int(robot.get("unum", 0)))
        player = self.players.setdefault(key, {"team": key[0], "unum": key[1], "falls": 0,
                                               "getups": 0, "distance": 0.0, "fallen": False})
        tilt = float(robot.get("tilt", 0.0))
        x, y = robot.get("pos", [0.0, 0.0, 0.0])[:2]
        # Robots come onto the field however they land: before the kick-off the state is
        # followed, not counted.
        was_standing = not player["fallen"]
        if was_standing and tilt > FALLEN_TILT_DEG:
            player["fallen"] = True
            player["falls"] += self.kicked_off
        elif not was_standing and tilt < STANDING_TILT_DEG:
            player["fallen"] = False
            player["getups"] += self.kicked_off
        # Walked: standing before and after; falling and getting up move the torso too.
        last = self.last_position.get(key)
        if walking_counts and last is not None and was_standing and not player["fallen"]:
            player["distance"] += math.hypot(x - last[0], y - last[1])
        self.last_position[key] = (x, y)
        player.update({"x": x, "y": y, "heading": robot.get("heading", 0.0)})

    def summary(self, wall_time: float, stop: str) -> dict:
        score = self.frame.get("score", [0, 0])
        teams = self.frame.get("teams", ["", ""])
        players = []
        for player in sorted(self.players.values(), key=lambda p: (p["team"], p["unum"])):
            side = player["team"]
            name = teams[0] if side == "left" else teams[1] if side == "right" else ""
            players.append(dict(player, name=name, distance=round(player["distance"], 3)))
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


class Match:
    def __init__(self, options: argparse.Namespace) -> None:
        self.options = options
        self.work = tempfile.mkdtemp(prefix="vandrel-real-match.")
        self.agent_port = options.base_port + 2 * options.slot
        self.monitor_port = self.agent_port + 1
        self.processes: List[subprocess.Popen] = []
        self.server: Optional[subprocess.Popen] = None
        self.monitor: Optional[subprocess.Popen] = None
        self.truth = GroundTruth()

    def log(self, name: str):
        return open(os.path.join(self.work, name), "w")

    def start_server(self) -> None:
        command = shlex.split(self.options.real) + [
            f"--agent-port={self.agent_port}", f"--monitor-port={self.monitor_port}", "--sync"]
        # Its settings folder lives under TMPDIR: one of the match's own.
        environment = dict(os.environ, TMPDIR=self.work)
        self.server = subprocess.Popen(command, stdout=self.log("server.log"),
                                       stderr=subprocess.STDOUT, env=environment,
                                       start_new_session=True)
        self.processes.append(self.server)

    def start_monitor(self) -> None:
        binary = os.path.join(self.options.ship, "monitor", "vandrel-monitor")
        deadline = time.monotonic() + START_WAIT_SECONDS
        while time.monotonic() < deadline:
            if self.server.poll() is not None:
                raise MatchError("the real server ended at its start (see its log)")
            monitor = subprocess.Popen(
                [binary, f"--port={self.monitor_port}", f"--every={MONITOR_EVERY}"],
                stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                text=True, bufsize=1)
            first = monitor.stdout.readline()
            if first:
                self.monitor = monitor
                self.processes.append(monitor)
                self.truth.feed(json.loads(first))
                return
            monitor.wait()
            time.sleep(0.2)
        raise MatchError(f"no monitor port {self.monitor_port} within {START_WAIT_SECONDS:.0f} s")

    def next_frame(self) -> dict:
        # A stalled server sends nothing more: the alarm ends the wait.
        signal.alarm(FRAME_WAIT_SECONDS)
        try:
            line = self.monitor.stdout.readline()
        finally:
            signal.alarm(0)
        if not line:
            raise MatchError("the real server closed its monitor port")
        frame = json.loads(line)
        self.truth.feed(frame)
        return frame

    def play_team(self, entrant: str, side: str) -> None:
        # One player at a time, each once the last is on the field and the server has gone on
        # for a few cycles: a sync server that sees an agent connect in the cycle in which
        # another registers stalls.
        folder = os.path.join(self.options.ship, "players", entrant)
        for number in range(1, self.options.team_size + 1):
            self.processes.append(subprocess.Popen(
                ["./vandrel", f"--port={self.agent_port}", f"--team={entrant}", f"--num={number}",
                 "--sync"], cwd=folder, stdout=subprocess.DEVNULL,
                stderr=self.log(f"{entrant}{number}.log")))
            deadline = time.monotonic() + START_WAIT_SECONDS
            while self.truth.robots(side) < number:
                if time.monotonic() > deadline:
                    raise MatchError(f"player {number} of team {entrant} did not come onto the field")
                self.next_frame()
            for _ in range(SPACING_FRAMES):
                self.next_frame()

    def play(self) -> dict:
        started = time.monotonic()
        self.start_server()
        self.start_monitor()
        self.play_team(self.options.left, "left")
        self.play_team(self.options.right, "right")
        for _ in range(int(SETTLE_SECONDS / (MONITOR_EVERY * CYCLE_SECONDS))):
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
        return self.truth.summary(time.monotonic() - started, stop)

    def stop(self) -> None:
        # The server may ignore SIGTERM for a while: its whole process group is killed.
        for process in reversed(self.processes):
            if process.poll() is None:
                try:
                    if process is self.server:
                        os.killpg(process.pid, signal.SIGKILL)
                    else:
                        process.kill()
                except ProcessLookupError:
                    pass
            process.wait()

    def tail(self) -> str:
        try:
            with open(os.path.join(self.work, "server.log"), errors="replace") as file:
                return "".join(file.readlines()[-3:])
        except OSError:
            return ""


class MatchError(Exception):
    pass


def main(argv: List[str]) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--real", required=True, help="the command that starts a real server")
    parser.add_argument("--ship", default="ship")
    parser.add_argument("--duration", type=float, default=300.0)
    parser.add_argument("--team-size", type=int, default=11)
    parser.add_argument("--slot", type=int, default=1, help="GNU parallel's job slot")
    parser.add_argument("--base-port", type=int, default=3400)
    parser.add_argument("--wall-limit", type=float, default=3600.0)
    parser.add_argument("match", type=int)
    parser.add_argument("seed", type=int)
    parser.add_argument("left")
    parser.add_argument("right")
    options = parser.parse_args(argv)
    options.ship = os.path.abspath(options.ship)

    def stalled(*_):
        raise MatchError(f"no monitor frame for {FRAME_WAIT_SECONDS} s: the server stalled "
                         f"(game time {match.truth.game_time():.2f} s, "
                         f"{len(match.truth.frame.get('robots', []))} robots on the field)")

    signal.signal(signal.SIGALRM, stalled)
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
    print(json.dumps({"match": options.match, "seed": options.seed, "summary": summary}))
    score = summary["score"]
    print(f"match {options.match} (seed {options.seed}) done on the real server: {options.left} "
          f"{score['left']} : {score['right']} {options.right} in {summary['wall_time']:.1f} s",
          file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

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

Players join one at a time, on a sync server each with the players on the field stopped until
it has asked for its body (toolkit.real_server says why); one whose arrival stops the frames all
the same is dropped, which frees the server, and started again.
"""

import argparse
import collections
import json
import os
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from typing import Deque, List, Optional

from toolkit import monitor, ports, real_server
from toolkit.ground_truth import MatchTruth
from toolkit.team_types import TEAM_TYPES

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
# With 22 robots a line comes about every half second; with no line for this long the server
# has stopped for good.
FRAME_WAIT_SECONDS = 30.0
BASE_PORT = 3400


class MatchError(Exception):
    pass


class Stalled(MatchError):
    pass


class Match:
    def __init__(self, options: argparse.Namespace) -> None:
        self.options = options
        self.work = tempfile.mkdtemp(prefix="vandrel-real-match.")
        self.agent_port = self.monitor_port = 0
        self.players: List[subprocess.Popen] = []
        self.field: List[subprocess.Popen] = []  # the players on the field
        self.server: Optional[real_server.RealServer] = None
        self.monitor: Optional[monitor.Monitor] = None
        self.truth = MatchTruth()
        self.gaps: Deque[float] = collections.deque(maxlen=RECENT_GAPS)
        self.last_line = 0.0
        self.joins_again = 0
        self.sync = not options.real_time

    def start_server(self) -> None:
        # Its settings folder lives under TMPDIR: one of the match's own.
        launch = real_server.command_launcher(self.options.real, self.sync, self.work)
        first = ports.slot_pair(self.options.base_port, self.options.slot)
        self.server = real_server.RealServer(launch, first, os.path.join(self.work, "server.log"),
                                             START_WAIT_SECONDS)
        self.agent_port, self.monitor_port = self.server.agent_port, self.server.monitor_port

    def start_monitor(self) -> None:
        # The monitor's lines as read go to --record, for scripts/real-falls and other readings
        # of a match.
        binary = os.path.join(self.options.ship, "monitor", "vandrel-monitor")
        self.monitor = monitor.Monitor(binary, self.monitor_port, MONITOR_EVERY,
                                       os.path.join(self.work, "monitor.log"),
                                       getattr(self.options, "record", None))
        self.next_frame(START_WAIT_SECONDS)

    def next_frame(self, timeout: Optional[float] = None) -> dict:
        timeout = FRAME_WAIT_SECONDS if timeout is None else timeout
        try:
            frame = self.monitor.next_frame(timeout)
        except monitor.Stalled:
            robots = len(self.truth.frame.get("robots", []))
            raise Stalled(f"no monitor frame for {timeout:.0f} s: the server stalled "
                          f"(game time {self.truth.game_time():.2f} s, {robots} robots on the "
                          "field)") from None
        except real_server.HarnessError:
            raise MatchError("the real server closed its monitor port") from None
        now = time.monotonic()
        if self.last_line:
            self.gaps.append(now - self.last_line)
        self.last_line = now
        self.truth.feed(frame)
        return frame

    def start_player(self, entrant: str, number: int) -> subprocess.Popen:
        folder = os.path.join(self.options.ship, "players", entrant)
        params = ["--params=params.json"] if os.path.isfile(os.path.join(folder, "params.json")) \
            else []
        command = real_server.player_command("./vandrel", self.agent_port, number, entrant,
                                             self.sync, params, TEAM_TYPES[number])
        player = real_server.start_player(command, folder,
                                          os.path.join(self.work, f"{entrant}{number}.log"),
                                          quiet=True)
        self.players.append(player)
        return player

    def start_asking(self, entrant: str, number: int) -> subprocess.Popen:
        """Starts one player, on a sync server with the field stopped until the player has asked
        for its body (a server in real time never waits for a player)."""
        if not self.sync:
            return self.start_player(entrant, number)
        deadline = time.monotonic() + START_WAIT_SECONDS
        player = real_server.start_asking(
            lambda: self.start_player(entrant, number), self.field, self.agent_port,
            lambda player: self.check_joining(player, entrant, number, deadline))
        self.last_line = 0.0  # the pause is no gap between lines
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
        self.monitor.kick_off()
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

    def kill(self, player: subprocess.Popen) -> None:
        if player.poll() is None:
            player.kill()
        player.wait()

    def stop(self) -> None:
        for player in reversed(self.players):
            self.kill(player)
        for part in (self.monitor, self.server):
            if part is not None:
                part.stop()

    def tail(self) -> str:
        return self.server.tail() if self.server else ""


def main(argv: List[str]) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--real", required=True, help="the command that starts a real server")
    parser.add_argument("--ship", default="ship")
    parser.add_argument("--duration", type=float, default=300.0)
    parser.add_argument("--team-size", type=int, default=11)
    parser.add_argument("--slot", type=int, default=1, help="GNU parallel's job slot")
    parser.add_argument("--base-port", type=int, default=BASE_PORT)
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
    except (MatchError, real_server.HarnessError, OSError, ValueError) as error:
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

"""vandrel-monitor on a server's monitor port: its ground-truth lines in, trainer commands out.

The frames are read by a thread of their own, so that a stalled server shows as a wait that
times out. The trainer commands here are those the tools send: the kick-off, play on, moving a
robot and placing the ball.
"""

import json
import os
import queue
import subprocess
import threading
import time
from typing import Callable, Optional

from toolkit.ground_truth import is_standing
from toolkit.real_server import HarnessError, die_with_parent, last_line

FRAME_WAIT = 20.0  # wall seconds without a frame after which the server has stalled
BALL_HEIGHT = 0.042
# Metres: the torso of a robot moved onto the field that was not standing (its walk's crouch
# with a margin). A standing one keeps its height: dropped from higher it lands hard and falls.
START_HEIGHT = 0.32


class Stalled(HarnessError):
    """No frame came within the wait."""


class Trainer:
    """The trainer commands, sent by a class's send(command)."""

    def send(self, command: str) -> None:
        raise NotImplementedError

    def kick_off(self) -> None:
        self.send("(kickOff Left)")

    def play_on(self) -> None:
        self.send("(playMode PlayOn)")

    def move(self, unum: int, x: float, y: float, z: float, heading: float) -> None:
        """Moves left robot `unum` to (x, y, z), facing `heading` degrees (0: along +x)."""
        self.send("(agent (unum %d)(team Left)(move %g %g %g %g))" % (unum, x, y, z, heading - 90))

    def place_ball(self, x: float, y: float, speed: float = 0.0) -> None:
        """The ball at (x, y) on the ground, still or rolling along +x at `speed`."""
        self.send("(ball (pos %g %g %g)(vel %g 0 0))" % (x, y, BALL_HEIGHT, speed))


class Monitor(Trainer):
    """vandrel-monitor --port=PORT --every=EVERY (a frame every EVERY monitor messages, two
    cycles each); its errors in `log`, and every line it prints in `record` when given,
    written as read, so that a run killed midway keeps what it played."""

    def __init__(self, binary: str, port: int, every: int, log: str,
                 record: Optional[str] = None) -> None:
        if not os.access(binary, os.X_OK):
            raise HarnessError("no %s: build it first (cmake --build %s)"
                               % (binary, os.path.dirname(binary)))
        self.log_path = log
        self.errors = open(log, "w")
        self.record = open(record, "w", buffering=1) if record else None
        self.process = subprocess.Popen([binary, "--port=%d" % port, "--every=%d" % every],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=self.errors, text=True, bufsize=1,
                                        preexec_fn=die_with_parent)
        self.lines: "queue.Queue[Optional[str]]" = queue.Queue()
        self.last: Optional[dict] = None
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self) -> None:
        for line in self.process.stdout:
            self.lines.put(line)
        self.lines.put(None)

    def send(self, command: str) -> None:
        try:
            self.process.stdin.write(command + "\n")
            self.process.stdin.flush()
        except OSError:
            raise HarnessError("the monitor ended: %s" % last_line(self.log_path))

    def next_frame(self, timeout: float = FRAME_WAIT) -> dict:
        """The next frame; Stalled when none came within `timeout` seconds, HarnessError when
        the stream ended. A line that is no JSON (cut short) is passed over."""
        while True:
            try:
                line = self.lines.get(timeout=timeout)
            except queue.Empty:
                raise Stalled("no monitor frame for %.0f s: the server stalled" % timeout)
            if line is None:
                why = last_line(self.log_path)
                raise HarnessError("the monitor stream ended" + (": " + why if why else ""))
            try:
                frame = json.loads(line)
            except ValueError:
                continue
            if self.record:
                self.record.write(line if line.endswith("\n") else line + "\n")
            self.last = frame
            return frame

    def until(self, test: Callable[[dict], bool], game_seconds: float,
              wall_seconds: float = 600.0) -> list:
        """Frames until test(frame) is true or game time has gone on by game_seconds; returns
        the frames read, the last one included."""
        frames = [self.next_frame()]
        start, wall = frames[0]["time"], time.time() + wall_seconds
        while not test(frames[-1]) and frames[-1]["time"] - start < game_seconds:
            if time.time() > wall:
                break
            frames.append(self.next_frame())
        return frames

    def stop(self) -> None:
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        for pipe in (self.process.stdin, self.process.stdout):
            try:
                pipe.close()
            except (BrokenPipeError, OSError):
                pass
        self.errors.close()
        if self.record:
            self.record.close()


def move_height(r: Optional[dict]) -> float:
    """The torso height to move a robot (a frame's entry, or None) to."""
    return r["pos"][2] + 0.02 if r and is_standing(r) else START_HEIGHT

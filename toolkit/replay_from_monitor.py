"""Turns the ground truth of a real server's monitor stream into a replay file.

usage: python3 -m toolkit.replay_from_monitor FILE < lines

Reads the JSON lines of vandrel-monitor (one per monitor frame) from standard input and writes
the replay format of practice/README.md to FILE as they come, with the events it can tell from
the frames: kick-offs, goals, falls and get-ups (as toolkit.ground_truth tells them) and beams. The file is completed at the end of the
input, and on SIGINT or SIGTERM.
"""
import json
import math
import os
import signal
import sys

from toolkit.ground_truth import Posture

FRAME_INTERVAL = 0.06  # seconds between frames at least, as the practice server writes them
BEAM_DISTANCE = 0.5  # a robot moved farther than this between two monitor frames was placed
PLACEMENT_MODES = {"BeforeKickOff", "Goal_Left", "Goal_Right"}
TEAMS = {"left": "l", "right": "r"}
# While the game clock stands (before the kick-off), the replay's clock goes on by the last step
# the game clock made, at first the real server's monitor interval.
DEFAULT_STEP = 0.04


def compact(value, decimals=2):
    """A number as short as it goes: 1.5, -2, 0 (never -0)."""
    rounded = round(value, decimals) + 0.0
    if rounded == int(rounded):
        return str(int(rounded))
    return f"{rounded:.{decimals}f}".rstrip("0")


def number(value):
    if isinstance(value, bool) or not isinstance(value, (int, float)) or not math.isfinite(value):
        raise ValueError(f"not a number: {value!r}")
    return float(value)


def read_line(line):
    """The fields of one line of vandrel-monitor, checked: ValueError on a bad one."""
    if not isinstance(line, dict):
        raise ValueError("not a JSON object")
    try:
        robots = []
        for r in line["robots"]:
            if r["team"] not in TEAMS:
                continue  # without its colour it cannot be told apart
            robots.append({"team": r["team"], "unum": int(r["unum"]), "x": number(r["pos"][0]),
                           "y": number(r["pos"][1]), "z": number(r["pos"][2]),
                           "heading": number(r["heading"]),
                           "tilt": number(r["tilt"])})
        ball = line.get("ball")
        return {
            "env": line.get("env"),
            "time": number(line["time"]),
            "mode": str(line["play_mode"]),
            "score": (int(line["score"][0]), int(line["score"][1])),
            "teams": [str(line["teams"][0]), str(line["teams"][1])],
            "ball": (number(ball[0]), number(ball[1])) if ball else None,
            "robots": sorted(robots, key=lambda r: (r["team"], r["unum"])),
        }
    except (KeyError, IndexError, TypeError) as error:
        raise ValueError(f"missing or bad {error}") from None


class ReplayBuilder:
    """Frames and events from the monitor's lines, written as they come."""

    def __init__(self, out):
        self.out = out
        self.started = False
        self.first_frame = True
        self.last_frame_at = None
        self.last_mode = None
        self.score = (0, 0)
        self.ball = (0.0, 0.0)
        self.postures = {}   # (team, unum) -> Posture
        self.positions = {}  # (team, unum) -> (x, y) in the last monitor frame
        self.events = []
        self.teams = ["", ""]
        self.clock = None  # the replay's time, running on while the game clock stands
        self.game_time = None
        self.step = DEFAULT_STEP

    def start(self, env):
        if not env:
            raise ValueError("the first line has no env")
        field = {"length": number(env["field_length"]), "width": number(env["field_width"])}
        if env.get("goal_width"):
            field["goal_width"] = number(env["goal_width"])
        sizes = ",".join(f'"{key}":{compact(value, 3)}' for key, value in field.items())
        self.out.write('{"replay":"vandrel","version":1,"source":"real","field":{'
                       + sizes + '},"frames":[')
        self.started = True

    def add(self, line):
        """One parsed line of vandrel-monitor; ValueError (and nothing changed) on a bad one."""
        frame = read_line(line)
        if not self.started:
            self.start(frame["env"])
        game_time = frame["time"]
        if self.clock is None:
            self.clock = game_time
        else:
            if game_time > self.game_time:
                self.step = game_time - self.game_time
            self.clock += self.step
        self.game_time = game_time
        self.teams = [frame["teams"][i] or self.teams[i] for i in (0, 1)]
        if frame["ball"]:
            self.ball = frame["ball"]
        eventful = self.note_events(frame)
        if eventful or self.last_frame_at is None or (
                self.clock - self.last_frame_at >= FRAME_INTERVAL - 1e-6):
            self.write_frame(frame)

    def note_events(self, frame):
        before = len(self.events)
        t = self.clock
        mode = frame["mode"]
        changed = mode != self.last_mode
        if changed and mode in ("KickOff_Left", "KickOff_Right"):
            self.event(t, "kickoff", team="l" if mode == "KickOff_Left" else "r")
        self.last_mode = mode
        score = frame["score"]
        for team, index in (("l", 0), ("r", 1)):
            for _ in range(max(0, score[index] - self.score[index])):
                self.event(t, "goal", team=team, score=list(score))
        self.score = score
        for robot in frame["robots"]:
            key = (robot["team"], robot["unum"])
            x, y = robot["x"], robot["y"]
            who = {"team": TEAMS[robot["team"]], "unum": robot["unum"],
                   "x": round(x, 2), "y": round(y, 2)}
            posture = self.postures.setdefault(key, Posture())
            happened = posture.feed(t, {"tilt": robot["tilt"], "pos": [x, y, robot["z"]]})
            if happened:
                self.event(t, happened, **who)
            last = self.positions.get(key)
            if (last and mode in PLACEMENT_MODES
                    and math.hypot(x - last[0], y - last[1]) > BEAM_DISTANCE):
                self.event(t, "beam", **who)
            self.positions[key] = (x, y)
        return changed or len(self.events) != before

    def event(self, t, kind, **fields):
        self.events.append({"t": round(t, 2), "type": kind, **fields})

    def write_frame(self, frame):
        rows = []
        for robot in frame["robots"]:
            posture = self.postures.get((robot["team"], robot["unum"]))
            lying = posture is not None and posture.fallen
            rows.append(f'["{TEAMS[robot["team"]]}",{robot["unum"]},{compact(robot["x"])},'
                        f'{compact(robot["y"])},{compact(robot["heading"], 0)},{int(lying)}]')
        text = (f'[{compact(self.clock)},{compact(self.game_time)},{json.dumps(frame["mode"])},'
                f'{self.score[0]},{self.score[1]},{compact(self.ball[0])},{compact(self.ball[1])},'
                f'[{",".join(rows)}]]')
        self.out.write(("\n" if self.first_frame else ",\n") + text)
        self.first_frame = False
        self.last_frame_at = self.clock

    def finish(self):
        """Completes the document; false when no frame came (the file says nothing then)."""
        if not self.started:
            return False
        teams = {"left": self.teams[0], "right": self.teams[1]}
        events = ",\n".join(json.dumps(e, separators=(",", ":")) for e in self.events)
        self.out.write('],\n"teams":' + json.dumps(teams, separators=(",", ":"))
                       + ',"duration":' + compact(self.clock) + ',"events":[\n' + events + "]}\n")
        self.out.flush()
        return not self.first_frame


def stop(signum, stack):
    raise KeyboardInterrupt


def main():
    if len(sys.argv) != 2:
        print("usage: python3 -m toolkit.replay_from_monitor FILE < monitor lines",
              file=sys.stderr)
        return 2
    try:
        out = open(sys.argv[1], "w")
    except OSError as error:
        print(f"record-real: cannot write {sys.argv[1]}: {error.strerror}", file=sys.stderr)
        return 1
    signal.signal(signal.SIGTERM, stop)
    builder = ReplayBuilder(out)
    frames = skipped = 0
    try:
        for count, line in enumerate(sys.stdin, 1):
            try:
                builder.add(json.loads(line))
                frames += 1
            except ValueError as error:  # json.JSONDecodeError is one too
                skipped += 1
                if skipped <= 5:
                    print(f"record-real: line {count} skipped: {error}", file=sys.stderr)
    except KeyboardInterrupt:
        pass
    complete = builder.finish()
    out.close()
    if not complete:
        os.unlink(sys.argv[1])
        print("record-real: no monitor frame came: nothing written", file=sys.stderr)
        return 1
    print(f"record-real: {frames} monitor frames, {builder.clock:.2f} s, "
          f"{len(builder.events)} events written to {sys.argv[1]}", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())

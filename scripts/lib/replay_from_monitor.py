#!/usr/bin/env python3
"""Turns the ground truth of a real server's monitor stream into a replay file.

usage: replay_from_monitor.py FILE < lines

Reads the JSON lines of vandrel-monitor (one per monitor frame) from standard input and writes
the replay format of practice/README.md to FILE as they come, with the events it can tell from
the frames: kick-offs, goals, falls, get-ups and beams. The file is completed at the end of the
input, and on SIGINT or SIGTERM.
"""
import json
import math
import signal
import sys

FRAME_INTERVAL = 0.06  # seconds between frames, as the practice server writes them
# A torso whose up axis leans more than this from the vertical lies; it stands again below the
# second value (a robot on its knees in the middle of a get-up does not count twice).
LYING_UPRIGHTNESS = math.cos(math.radians(60))
STANDING_UPRIGHTNESS = math.cos(math.radians(30))
BEAM_DISTANCE = 0.5  # a robot moved farther than this between two frames was placed
PLACEMENT_MODES = {"BeforeKickOff", "Goal_Left", "Goal_Right"}
TEAMS = {"left": "l", "right": "r"}


def compact(value, decimals=2):
    """A number as short as it goes: 1.5, -2, 0 (never -0)."""
    rounded = round(value, decimals) + 0.0
    if decimals == 0 or rounded == int(rounded):
        return str(int(rounded))
    return f"{rounded:.{decimals}f}".rstrip("0")


class ReplayBuilder:
    """Frames and events from monitor frames, written as they come."""

    def __init__(self, out):
        self.out = out
        self.started = False
        self.last_frame_time = None
        self.last_mode = None
        self.score = (0, 0)
        self.lying = {}      # (team, unum) -> bool
        self.positions = {}  # (team, unum) -> (x, y) in the last monitor frame
        self.events = []
        self.teams = {"left": "", "right": ""}
        self.time = 0.0

    def start(self, field):
        sizes = {key: field[key] for key in ("length", "width", "goal_width", "goal_depth")
                 if key in field}
        self.out.write('{"replay":"vandrel","version":1,"source":"real","field":'
                       + json.dumps(sizes, separators=(",", ":")) + ',"frames":[')
        self.started = True
        self.first_frame = True

    def add(self, frame):
        """One monitor frame (a parsed line of vandrel-monitor)."""
        if not self.started:
            self.start(frame.get("field", {}))
        for side in ("left", "right"):
            name = (frame.get("teams") or {}).get(side)
            if name:
                self.teams[side] = name
        self.time = frame["time"]
        eventful = self.note_events(frame)
        due = self.last_frame_time is None or self.time - self.last_frame_time >= FRAME_INTERVAL - 1e-6
        if eventful or due:
            self.write_frame(frame)

    def note_events(self, frame):
        before = len(self.events)
        t = frame["time"]
        mode = frame["mode"]
        changed = mode != self.last_mode
        if changed and mode in ("KickOff_Left", "KickOff_Right"):
            self.event(t, "kickoff", team="l" if mode == "KickOff_Left" else "r")
        self.last_mode = mode
        score = (frame["score"]["left"], frame["score"]["right"])
        for team, index in (("l", 0), ("r", 1)):
            for _ in range(max(0, score[index] - self.score[index])):
                self.event(t, "goal", team=team, score=list(score))
        self.score = score
        for robot in frame["robots"]:
            key = (robot["team"], robot["unum"])
            who = {"team": TEAMS[robot["team"]], "unum": robot["unum"],
                   "x": round(robot["x"], 2), "y": round(robot["y"], 2)}
            was_lying = self.lying.get(key, False)
            if not was_lying and robot["upright"] < LYING_UPRIGHTNESS:
                self.lying[key] = True
                self.event(t, "fall", **who)
            elif was_lying and robot["upright"] > STANDING_UPRIGHTNESS:
                self.lying[key] = False
                self.event(t, "getup", **who)
            last = self.positions.get(key)
            if (last and mode in PLACEMENT_MODES
                    and math.hypot(robot["x"] - last[0], robot["y"] - last[1]) > BEAM_DISTANCE):
                self.event(t, "beam", **who)
            self.positions[key] = (robot["x"], robot["y"])
        return changed or len(self.events) != before

    def event(self, t, kind, **fields):
        self.events.append({"t": round(t, 2), "type": kind, **fields})

    def write_frame(self, frame):
        robots = []
        for robot in sorted(frame["robots"], key=lambda r: (r["team"], r["unum"])):
            lying = self.lying.get((robot["team"], robot["unum"]), False)
            robots.append(f'["{TEAMS[robot["team"]]}",{robot["unum"]},{compact(robot["x"])},'
                          f'{compact(robot["y"])},{compact(robot["heading"], 0)},{int(lying)}]')
        ball = frame["ball"]
        text = (f'[{compact(frame["time"])},{compact(frame["game_time"])},'
                f'{json.dumps(frame["mode"])},{frame["score"]["left"]},{frame["score"]["right"]},'
                f'{compact(ball["x"])},{compact(ball["y"])},[{",".join(robots)}]]')
        self.out.write(("\n" if self.first_frame else ",\n") + text)
        self.first_frame = False
        self.last_frame_time = frame["time"]

    def finish(self):
        if not self.started:
            self.start({})
        events = ",\n".join(json.dumps(e, separators=(",", ":")) for e in self.events)
        self.out.write('],\n"teams":' + json.dumps(self.teams, separators=(",", ":"))
                       + ',"duration":' + compact(self.time) + ',"events":[\n' + events + "]}\n")
        self.out.flush()


def stop(signum, stack):
    raise KeyboardInterrupt


def main():
    if len(sys.argv) != 2:
        print("usage: replay_from_monitor.py FILE < monitor lines", file=sys.stderr)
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
        for number, line in enumerate(sys.stdin, 1):
            try:
                builder.add(json.loads(line))
                frames += 1
            except (ValueError, KeyError, TypeError) as error:
                skipped += 1
                if skipped <= 5:
                    print(f"record-real: line {number} skipped: {error!r}", file=sys.stderr)
    except KeyboardInterrupt:
        pass
    builder.finish()
    out.close()
    print(f"record-real: {frames} monitor frames, {builder.time:.2f} s, "
          f"{len(builder.events)} events written to {sys.argv[1]}", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())

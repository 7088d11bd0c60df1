"""What the server's ground truth says a robot did: one frame per line of vandrel-monitor.

A frame is the decoded JSON line: {"time": T, "play_mode": ..., "score": [l, r], "robots": [...]},
each robot {"team", "unum", "pos": [x, y, z], "heading", "tilt", "forward_z"}. Every tool reads
standing, a fall, a get-up, the time down and the distance walked from here, so that they count
the same things; the functions only read frames, so they are tested without a server.

- Standing: the torso within STANDING_TILT of upright and its centre at least STANDING_HEIGHT
  high (sitting up on the way from the back to the front is upright but low, about 0.15 m).
- A fall: a standing robot's torso past FALLEN_TILT from upright. It counts once: lying down
  again within a get-up is the same fall.
- A get-up: a fallen robot standing again. The time down runs from the fall to the get-up.
- Distance walked: WalkMeter, as the practice server measures it (practice/walk_meter.cpp).
"""

import math
import statistics
from typing import Dict, List, Optional, Tuple

FALLEN_TILT = 60.0  # degrees from vertical: the torso is down on the ground
STANDING_TILT = 30.0  # degrees from vertical: ... and upright again
STANDING_HEIGHT = 0.26  # metres: the torso centre in the walk's crouch (about 0.30) less a margin
GROUND_HEIGHT = 0.45  # metres: a falling torso this low has reached the ground (standing: 0.38)
LIFTED_HEIGHT = 1.0  # metres: the torso is up in the air after a lift
STAND_HOLD = 1.0  # seconds a dropped robot must stand for its get-up to have stood it
LANDING_HOLD = 0.5  # seconds a landed robot lies one way before that is how it landed
FACING = 0.5  # the forward axis' vertical component beyond which a lying torso faces up or down
# Seconds from landing within which a get-up should stand the robot, by the way it landed.
GETUP_TARGET = {"back": 10.0, "front": 8.0, "side": 10.0, "feet": 0.0}
# A torso that moves further than this from one monitor line to the next was moved by the
# server, a beam or a rule's placement: at 0.2 s a line about four times the fastest walk.
JUMP_METRES = 0.3


def robot(frame, unum, team="left"):
    """The robot's entry in one frame, or None when it is not in the scene."""
    for r in frame.get("robots", []):
        if r["unum"] == unum and r["team"] == team:
            return r
    return None


def after_kick_off(frame):
    """Whether the game is on: any play mode but the one before the first kick-off."""
    return frame.get("play_mode") not in ("BeforeKickOff", "", None)


def is_fallen(r):
    return r["tilt"] > FALLEN_TILT


def is_standing(r):
    return r["tilt"] < STANDING_TILT and r["pos"][2] >= STANDING_HEIGHT


class Posture:
    """One robot's falls and get-ups, line by line."""

    def __init__(self) -> None:
        self.fallen = False
        self.fallen_since = 0.0
        self.falls = self.getups = 0
        self.longest_down = 0.0

    def feed(self, time: float, r: dict) -> Optional[str]:
        """"fall" or "getup" where this line is one, else None."""
        event = None
        if not self.fallen and is_fallen(r):
            self.fallen, self.fallen_since, event = True, time, "fall"
            self.falls += 1
        elif self.fallen and is_standing(r):
            self.fallen, event = False, "getup"
            self.getups += 1
        if self.fallen or event:
            self.longest_down = max(self.longest_down, time - self.fallen_since)
        return event


def posture_of(series) -> Posture:
    """The Posture after a series [(time, robot)]."""
    posture = Posture()
    for t, r in series:
        posture.feed(t, r)
    return posture


def count_falls(series):
    return posture_of(series).falls


def time_down(series):
    """The longest time, in seconds, from a fall to the get-up (or the series' end)."""
    return posture_of(series).longest_down


class WalkMeter:
    """Distance walked as the practice server measures it: the torso's position at each line,
    averaged over each whole second of game time; the path through the means of consecutive
    seconds in which the robot stood at every line and was not moved by the server."""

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


def distance_walked(series):
    """The WalkMeter's distance over a series [(time, robot)]."""
    meter = WalkMeter()
    for t, r in series:
        meter.feed(t, r["pos"][0], r["pos"][1], is_standing(r))
    return meter.distance


def lying_kind(r):
    """How a lying torso lies: "back" (facing up), "front" (facing down) or "side"."""
    if r["forward_z"] > FACING:
        return "back"
    if r["forward_z"] < -FACING:
        return "front"
    return "side"


def first_hold(series, test, hold, start=0):
    """Index of the first sample from `start` on where `test` holds for `hold` seconds running
    (time of the last sample minus time of the first), or None. series: [(time, robot)]."""
    begin = None
    for i in range(start, len(series)):
        t, r = series[i]
        if test(r):
            if begin is None:
                begin = i
            if t - series[begin][0] >= hold:
                return begin
        else:
            begin = None
    return None


def landing_kind(series):
    """How the robot first lay the same way for LANDING_HOLD seconds (a bounce is not a
    landing), "feet" if it never did. Give it the series up to the get-up: a fall after
    standing is another matter."""
    held = {}
    for kind in ("back", "front", "side"):
        i = first_hold(series, lambda r: is_fallen(r) and lying_kind(r) == kind, LANDING_HOLD)
        if i is not None:
            held[i] = kind
    return held[min(held)] if held else "feet"


def judge_drop(series):
    """A robot let go above the ground: when it landed, whether and when it stood again.

    series: [(time, robot)] from the lift command on; samples before the robot is seen high up
    (the command takes a cycle or two) are skipped. Returns a dict: landed (bool), kind (how it
    landed, as landing_kind gives it; None unless landed), stood (bool), getup_time (seconds from
    landing to the start of the first STAND_HOLD of standing, or None), lying (the longest time
    down, seconds)."""
    not_landed = {"landed": False, "kind": None, "stood": False, "getup_time": None, "lying": 0.0}
    lift = next((i for i, (_, r) in enumerate(series) if r["pos"][2] > LIFTED_HEIGHT), None)
    if lift is None:
        return not_landed
    landing = next((i for i in range(lift, len(series)) if series[i][1]["pos"][2] < GROUND_HEIGHT),
                   None)
    if landing is None:
        return not_landed
    after = series[landing:]
    up = first_hold(after, is_standing, STAND_HOLD)
    return {
        "landed": True,
        "kind": landing_kind(after if up is None else after[:up]),
        "stood": up is not None,
        "getup_time": None if up is None else round(after[up][0] - after[0][0], 2),
        "lying": round(time_down(after), 2),
    }


def sprint(series, toward, seconds, start_move=0.05):
    """A walk from a stop: from the first sample at which the torso has moved `start_move` from
    where it stood at the series' start, the metres it covered towards the point `toward` in
    `seconds` (the mean over half a second at each end, so that the sway does not count) and the
    falls on the way. None where it never set off, or too late for the whole stretch."""
    x0, y0 = series[0][1]["pos"][:2]
    off = next((i for i, (_, r) in enumerate(series)
                if math.hypot(r["pos"][0] - x0, r["pos"][1] - y0) >= start_move), None)
    if off is None or series[-1][0] - series[off][0] < seconds:
        return None
    begin = series[off][0]
    stretch = [(t, r) for t, r in series[off:] if t - begin <= seconds]

    def mean_at(t0):
        ps = [r["pos"][:2] for t, r in stretch if t0 <= t < t0 + 0.5]
        return sum(p[0] for p in ps) / len(ps), sum(p[1] for p in ps) / len(ps)

    def remaining(p):
        return math.hypot(toward[0] - p[0], toward[1] - p[1])

    covered = remaining(mean_at(begin)) - remaining(mean_at(begin + seconds - 0.5))
    return {"started": round(begin - series[0][0], 2), "metres": round(covered, 3),
            "speed": round(covered / (seconds - 0.5), 3), "falls": count_falls(stretch)}


def summary_of_drops(results):
    """One line of figures for a set of judged drops."""
    landed = [r for r in results if r["landed"]]
    times = [r["getup_time"] for r in landed if r["stood"]]
    line = "%d/%d stood (%.0f %%)" % (len(times), len(landed), 100.0 * len(times) / max(1, len(landed)))
    if times:
        line += ", get-up time median %.1f s, max %.1f s" % (statistics.median(times), max(times))
    line += ", longest lying %.1f s" % max([r["lying"] for r in landed] or [0.0])
    return line


def summary_by_kind(results):
    """Figures per way of landing, in the order back, front, side, feet (kinds that happened):
    stood, median and max get-up time, how many stood within the kind's GETUP_TARGET."""
    parts = []
    for kind in ("back", "front", "side", "feet"):
        of_kind = [r for r in results if r["landed"] and r["kind"] == kind]
        if not of_kind:
            continue
        times = [r["getup_time"] for r in of_kind if r["stood"]]
        part = "%s %d/%d stood" % (kind, len(times), len(of_kind))
        if times:
            part += ", median %.1f s, max %.1f s" % (statistics.median(times), max(times))
        target = GETUP_TARGET[kind]
        if target > 0:
            within = sum(t <= target for t in times)
            part += ", %d/%d within %.0f s" % (within, len(of_kind), target)
        parts.append(part)
    return "; ".join(parts)


class MatchTruth:
    """What a match's monitor lines add up to, in the practice server's summary format: the
    score and goals, each player's falls, get-ups, longest time down and distance walked, all
    from the kick-off on."""

    def __init__(self) -> None:
        self.frame: dict = {}
        self.kicked_off = False
        self.goals: List[dict] = []
        self.players: Dict[Tuple[str, int], dict] = {}
        self.postures: Dict[Tuple[str, int], Posture] = {}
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
        self.kicked_off = self.kicked_off or after_kick_off(frame)
        self.frame = frame
        for robot in frame.get("robots", []):
            self.follow(robot)

    def follow(self, robot: dict) -> None:
        # A body whose player has not sent its init yet has no team: not a player yet.
        if robot.get("team") not in ("left", "right"):
            return
        key = (robot["team"], int(robot.get("unum", 0)))
        player = self.players.setdefault(key, {"team": key[0], "unum": key[1]})
        posture = self.postures.setdefault(key, Posture())
        x, y, z = robot.get("pos", [0.0, 0.0, 0.0])[:3]
        r = {"tilt": float(robot.get("tilt", 0.0)), "pos": [x, y, z]}
        now = self.game_time()
        posture.feed(now, r)
        if self.kicked_off:
            # Walked: from the kick-off on, not the beams before it.
            self.walks.setdefault(key, WalkMeter()).feed(now, x, y, is_standing(r))
        else:
            # Robots come onto the field however they land: before the kick-off the posture is
            # followed, not counted (the clock stands at 0 then, so time down counts from it).
            posture.falls = posture.getups = 0
            posture.longest_down = 0.0
        player.update({"x": x, "y": y, "heading": robot.get("heading", 0.0)})

    def summary(self, wall_time: float, stop: str) -> dict:
        score = self.frame.get("score", [0, 0])
        teams = self.frame.get("teams", ["", ""])
        players = []
        for key in sorted(self.players):
            player, posture = self.players[key], self.postures[key]
            name = teams[0] if key[0] == "left" else teams[1]
            walk = self.walks.get(key)
            players.append(dict(player, falls=posture.falls, getups=posture.getups,
                                fallen=posture.fallen, name=name,
                                distance=round(walk.distance if walk else 0.0, 3),
                                longest_lying=round(posture.longest_down, 2)))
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

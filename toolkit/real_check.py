"""Tries the player on the real simulation server (rcssserver3d) and prints one line of figures
per scenario. Run by hand from anywhere; it is not part of scripts/test.

  scripts/real-check [--scenarios=drops,play,goal,half] [--rounds=N] [--jobs=N]
                     [--server=PREFIX] [--agent-port=3100] [--monitor-port=3200] [--build=build]
                     [--params=FILE] [--motions=DIR] [--type=N] [--keep-logs]

Scenarios (each on a fresh server, in sync mode but for the half):
  drops  a robot lifted 3 m and let go at eight headings, N rounds (on --jobs servers at once):
         get-up success and times, in all and by the way it landed (back, front, side)
  play   40 s of play from the kick-off with one striker: distance walked, falls
  goal   the ball 2.7 m in front of the opponent goal, the striker 0.5 m behind it: time to goal
  sprint the striker standing still, the ball 15 m straight ahead, N rounds (not in the
         default set): its speed towards the ball over 10 s from its first step, falls
  half   eleven players for a half (300 s): goals, falls, longest lying time
  kick   N shots (not in the default set), each from a fresh server (--jobs at once): the ball
         on a spot 10 to 12 m before the goal, the striker placed standing behind it facing the
         goal's middle, the ball 0.21 to 0.27 m ahead of its torso and 1.5 to 9.5 cm to the
         right of it (before its right foot, give or take). Of the ball's fastest touch (a
         nudge while the striker lines up is not the shot): where the ball came to rest, as
         travel along that aim (median and 10th percentile) and side error; the time from the
         placing to that touch; falls. The spots follow from the shot's number, so runs side
         by side share them.


The players run with --params=FILE, --motions=DIR (default: this tree's motion folders) and
--type=N (a robot type 0 to 4; default the plain body) in a folder of their own, where each
writes its walk start pose, so runs side by side never share it.

Ground truth comes from the server's monitor port through build/vandrel-monitor. The ports are
the server's (a job's N above them), or where another program has one of a pair, the pair 1000
higher (toolkit.ports); run it inside a network namespace of its own where ports are shared:
  unshare -n sh -c 'ip link set lo up && exec scripts/real-check'
"""

import argparse
import os
import random
import shutil
import statistics
import sys
import tempfile
import threading

from toolkit import ground_truth as gt
from toolkit.real_server import HarnessError, prefix_launcher
from toolkit.scenarios import (KICK_STRIKER, SPRINT_SECONDS, drop_round, kick, series_of,
                               session, sprint, start_play)

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def fail(message):
    print("real-check: " + message, file=sys.stderr)
    sys.exit(1)


def scenario_drops(run, first_round, rounds, jobs):
    """The rounds first_round on are shared out among `jobs` servers that run at once, each on
    ports of its own."""
    shares = [rounds // jobs + (1 if k < rounds % jobs else 0) for k in range(jobs)]
    firsts = [first_round + sum(shares[:k]) for k in range(jobs)]
    results = [[] for _ in shares]
    failed = []

    def job(k):
        try:
            drop_rounds(run.job(k), range(firsts[k], firsts[k] + shares[k]), results[k])
        except HarnessError as e:
            print("real-check: " + str(e), file=sys.stderr)
            failed.append(k)

    threads = [threading.Thread(target=job, args=(k,)) for k in range(jobs) if shares[k]]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    if failed:
        sys.exit(1)
    results = [r for rs in results for r in rs]
    letters = {"back": "b", "front": "f", "side": "s", "feet": "u"}

    def times(key):
        return " ".join("%s%s" % ("-" if r[key] is None else "%.1f" % r[key],
                                  letters.get(r["kind"], "?")) for r in results)

    return ("drops: %s; %s; times by heading (b back, f front, s side, u upright) %s; from lying "
            "still %s" % (gt.summary_of_drops(results), gt.summary_by_kind(results),
                          times("getup_time"), times("from_still")))


def drop_rounds(run, rounds, results):
    unum = 1  # the goalkeeper stands its ground once up, so nothing else moves it
    with run(sync=True, numbers=[unum]) as (monitor, team):
        start_play(monitor, [unum], team)
        for round_ in rounds:
            results.extend(drop_round(monitor, unum, round_))


def one_kick(run, k):
    unum = KICK_STRIKER
    with run(sync=True, numbers=[unum]) as (monitor, team):
        start_play(monitor, [unum], team)
        return kick(monitor, unum, random.Random(1000 + k), team.log(unum))


def scenario_kick(run, shots, jobs):
    """The shots are shared out among `jobs` threads, each with a server of its own at a time."""
    results = [None] * shots
    failed = []

    def job(j):
        for k in range(j, shots, jobs):
            try:
                results[k] = one_kick(run.job(j), k)
            except HarnessError as e:
                print("real-check: shot %d: %s" % (k, e), file=sys.stderr)
                failed.append(k)

    threads = [threading.Thread(target=job, args=(j,)) for j in range(min(jobs, shots))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return "kick: " + kick_summary([r for r in results if r is not None], failed)


def kick_summary(results, failed):
    if not results:
        return "no shot played (%d failed)" % len(failed)
    ordered = sorted(results, key=lambda r: r["travel"])
    travel = [r["travel"] for r in ordered]
    touched = [r for r in results if r["time"] is not None]
    within = sum(abs(r["side"]) <= 10 for r in touched)
    line = ("%d shots, travel along the aim median %.2f m, 10th percentile %.2f m (%s; k: kicked)"
            % (len(results), statistics.median(travel), travel[int(0.1 * (len(travel) - 1))],
               " ".join("%.1f%s" % (r["travel"], "k" if r["kicked"] else "") for r in ordered)))
    line += "; %d/%d touched, %d kicked (the rest walked on), %d within 10 degrees of the aim" % (
        len(touched), len(results), sum(r["kicked"] for r in results), within)
    if touched:
        line += ", side error median %.1f degrees" % statistics.median(
            abs(r["side"]) for r in touched)
        line += ", placed to leaving the foot median %.2f s (max %.2f)" % (
            statistics.median(r["time"] for r in touched), max(r["time"] for r in touched))
    line += "; %d falls" % sum(r["falls"] for r in results)
    if failed:
        line += "; %d shots failed to run" % len(failed)
    return line


def scenario_play(run):
    unum = 2
    with run(sync=True, numbers=[unum]) as (monitor, team):
        start_play(monitor, [unum], team)
        frames = monitor.until(lambda f: False, 40.0)
    s = series_of(frames, unum)
    return "play: walked %.1f m in %.0f s, %d falls, longest lying %.1f s" % (
        gt.distance_walked(s), s[-1][0] - s[0][0], gt.count_falls(s), gt.time_down(s))


def scenario_goal(run):
    unum, ball_x = 2, 10.5 - 2.7
    with run(sync=True, numbers=[unum]) as (monitor, team):
        start_play(monitor, [unum], team)
        z = gt.robot(monitor.last, unum)["pos"][2]
        monitor.move(unum, ball_x - 0.5, 0, z + 0.02, 0)
        monitor.place_ball(ball_x, 0)
        frames = monitor.until(lambda f: f["score"][0] > 0, 180.0)
    t = frames[-1]["time"] - frames[0]["time"]
    s = series_of(frames, unum)
    if frames[-1]["score"][0] > 0:
        return "goal: scored from 2.7 m in %.1f s, %d falls" % (t, gt.count_falls(s))
    return "goal: no goal from 2.7 m in %.0f s, %d falls" % (t, gt.count_falls(s))


def scenario_sprint(run, rounds):
    unum = 2
    with run(sync=True, numbers=[unum]) as (monitor, team):
        start_play(monitor, [unum], team)
        results = [sprint(monitor, unum) for _ in range(rounds)]
    judged = [r for r in results if r is not None]
    line = "sprint: %d/%d set off" % (len(judged), len(results))
    if judged:
        line += ", %.2f m/s mean over %.0f s from the first step (%s), %d falls" % (
            statistics.fmean(r["speed"] for r in judged), SPRINT_SECONDS,
            " ".join("%.2f" % r["speed"] for r in judged), sum(r["falls"] for r in judged))
    return line


def scenario_half(run):
    numbers = list(range(1, 12))
    # In real time: eleven players registering with a server in sync mode have stalled it.
    with run(sync=False, numbers=numbers) as (monitor, team):
        start_play(monitor, numbers, team)
        frames = monitor.until(lambda f: f["play_mode"] in ("BeforeKickOff", "GameOver"), 310.0,
                               3600)
    falls = sum(gt.count_falls(series_of(frames, n)) for n in numbers)
    lying = max(gt.time_down(series_of(frames, n)) for n in numbers)
    return "half: %d goals in %.0f s, %d falls, longest lying %.1f s" % (
        frames[-1]["score"][0], frames[-1]["time"] - frames[0]["time"], falls, lying)


class Run:
    """A fresh server, its monitor and the players for one scenario: run(sync, numbers) is a
    session (toolkit.scenarios) that yields (monitor, team)."""

    def __init__(self, options, logs, port_offset=0):
        self.options, self.logs, self.port_offset = options, logs, port_offset

    def job(self, k):
        """The k-th of several runs at once: its ports k above the given ones, its own logs."""
        logs = os.path.join(self.logs, "job-%d" % k)
        os.makedirs(logs, exist_ok=True)
        return Run(self.options, logs, k)

    def __call__(self, sync, numbers):
        o = self.options
        here = os.path.join(self.logs, "player")
        os.makedirs(os.path.join(here, "dataWalk"), exist_ok=True)
        first = (o.agent_port + self.port_offset, o.monitor_port + self.port_offset)
        return session(prefix_launcher(o.server, sync, self.logs), first, o.build, self.logs,
                       numbers, sync, here, player_options(o))


def player_options(o):
    options = ["--motions=" + os.path.abspath(o.motions)]
    if o.params:
        options.append("--params=" + os.path.abspath(o.params))
    if o.type is not None:
        options.append("--type=%d" % o.type)
    return options


def main():
    parser = argparse.ArgumentParser(prog="real-check",
                                     description="Tries the player on the real server.")
    parser.add_argument("--scenarios", default="drops,play,goal,half")
    parser.add_argument("--rounds", type=int, default=1,
                        help="rounds of eight drops, sprints, or shots")
    parser.add_argument("--jobs", type=int, default=1,
                        help="servers dropping at once (ports N-1 above the given ones at most)")
    parser.add_argument("--server", default="/opt/simspark", help="rcssserver3d install prefix")
    parser.add_argument("--agent-port", type=int, default=3100)
    parser.add_argument("--monitor-port", type=int, default=3200)
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--params", help="a params file for every player")
    parser.add_argument("--motions", default=ROOT, help="where the motion folders are read")
    parser.add_argument("--type", type=int, choices=range(5), help="the robot type of every player")
    parser.add_argument("--first-round", type=int, default=0,
                        help="drops: the first round's number; round 0 drops at the headings "
                        "0, 45, ... 315, each later one at them turned by its own offset")
    parser.add_argument("--keep-logs", action="store_true")
    o = parser.parse_args()
    if o.rounds < 1 or o.jobs < 1:
        fail("--rounds and --jobs take a number of at least 1")
    if o.first_round < 0:
        fail("--first-round takes a number of at least 0")
    scenarios = {"drops": lambda run: scenario_drops(run, o.first_round, o.rounds, o.jobs),
                 "play": scenario_play, "goal": scenario_goal, "half": scenario_half,
                 "sprint": lambda run: scenario_sprint(run, o.rounds),
                 "kick": lambda run: scenario_kick(run, o.rounds, o.jobs)}
    chosen = o.scenarios.split(",")
    for name in chosen:
        if name not in scenarios:
            fail("unknown scenario '%s' (drops, play, goal, half, sprint, kick)" % name)
    binary = os.path.join(o.server, "bin", "rcssserver3d")
    if not os.access(binary, os.X_OK):
        fail("no server at %s (give --server=PREFIX)" % binary)
    for name in chosen:
        logs = tempfile.mkdtemp(prefix="real-check-%s-" % name)
        try:
            print(scenarios[name](Run(o, logs)), flush=True)
        except HarnessError as e:
            fail(str(e))
        finally:
            if o.keep_logs:
                print("  logs in " + logs, flush=True)
            else:
                shutil.rmtree(logs, ignore_errors=True)


if __name__ == "__main__":
    main()

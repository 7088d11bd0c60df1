import argparse
import json
import os
import random
import select
import shlex
import shutil
import socket
import sys
import tempfile
import unittest
from unittest import mock

from toolkit import ports, real_match, real_server
from toolkit.ground_truth import MatchTruth
from toolkit.real_match import Match, MatchError

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "data")


def frame(time, mode="PlayOn", score=(0, 0), robots=()):
    return {"time": time, "half": 1, "play_mode": mode, "score": list(score), "teams": ["A", "B"],
            "ball": [0, 0, 0.04], "robots": [
                {"team": team, "unum": unum, "pos": [x, 0.0, 0.3], "heading": 0.0, "tilt": tilt}
                for team, unum, x, tilt in robots]}


def truth_of(frames):
    truth = MatchTruth()
    for f in frames:
        truth.feed(f)
    return truth.summary(1.0, "time")


class GroundTruthTest(unittest.TestCase):
    def test_falls_and_getups_from_the_tilt(self):
        cases = [
            # tilts of one robot a second apart after the kick-off, falls, get-ups, the longest
            # time down in one go (from the fall to the get-up)
            ([0, 10, 70, 89, 50, 20, 2], 1, 1, 3.0),   # fell, got up
            ([0, 59, 45, 59, 0], 0, 0, 0.0),           # wobbled, never past 60 degrees
            ([0, 61, 35, 61, 29, 61], 2, 1, 3.0),      # a get-up needs under 30: one, then down
            ([80, 90, 85], 1, 0, 2.0),                 # lying from the kick-off on: one fall
        ]
        # Sitting up on the way from the back to the front: upright, but too low to stand.
        frames = [frame(0.0, "KickOff_Left", robots=[("left", 2, 0.0, 0.0)])]
        for i, (tilt, z) in enumerate([(0, 0.3), (90, 0.1), (10, 0.15), (90, 0.1), (5, 0.3)]):
            frames.append(frame(1.0 + i, robots=[("left", 2, 0.0, tilt)]))
            frames[-1]["robots"][0]["pos"][2] = z
        player = truth_of(frames)["players"][0]
        self.assertEqual((player["falls"], player["getups"], player["longest_lying"]), (1, 1, 3.0))
        for tilts, falls, getups, lying in cases:
            with self.subTest(tilts=tilts):
                frames = [frame(0.0, "KickOff_Left", robots=[("left", 2, 0.0, 0.0)])]
                frames += [frame(1.0 + i, robots=[("left", 2, 0.0, t)]) for i, t in enumerate(tilts)]
                player = truth_of(frames)["players"][0]
                self.assertEqual((player["falls"], player["getups"], player["longest_lying"]),
                                 (falls, getups, lying))

    def test_nothing_is_counted_before_the_kick_off(self):
        frames = [frame(0.0, "BeforeKickOff", robots=[("right", 1, 0.0, t)]) for t in (0, 85, 0, 80)]
        frames.append(frame(0.0, "KickOff_Left", robots=[("right", 1, 0.0, 80)]))
        player = truth_of(frames)["players"][0]
        self.assertEqual((player["falls"], player["getups"]), (0, 0))

    def test_a_body_without_a_team_is_not_a_player(self):
        # Player 2 between its scene request and its init, then registered.
        frames = [frame(0.0, "BeforeKickOff", robots=[("left", 1, -9, 0), ("unknown", 0, 0, 90)]),
                  frame(0.0, "BeforeKickOff", robots=[("left", 1, -9, 0), ("left", 2, -5, 0)])]
        self.assertEqual([(p["team"], p["unum"]) for p in truth_of(frames)["players"]],
                         [("left", 1), ("left", 2)])

    def test_goals_from_the_score_with_their_time(self):
        frames = [frame(0.0, "BeforeKickOff"), frame(0.0, "KickOff_Left"),
                  frame(40.2, "Goal_Left", (1, 0)), frame(41.0, "Goal_Left", (1, 0)),
                  frame(95.5, "Goal_Right", (1, 1)), frame(120.0, "PlayOn", (1, 1))]
        summary = truth_of(frames)
        self.assertEqual([(g["team"], g["game_time"]) for g in summary["goals"]],
                         [("left", 40.2), ("right", 95.5)])
        self.assertEqual(summary["score"], {"left": 1, "right": 1})
        self.assertEqual(summary["teams"], {"left": "A", "right": "B"})
        self.assertEqual(summary["duration"], 120.0)

    def test_distance_walked_from_one_second_means(self):
        def walked(position, tilt=lambda t: 0.0):
            # A line every 0.2 s from the kick-off to 10.8 s: seconds 0 to 9 are whole.
            frames = [frame(0.0, "BeforeKickOff", robots=[("left", 3, -5.0, 0)])]
            for i in range(55):
                t = round(0.2 * i, 1)
                frames.append(frame(t, "KickOff_Left" if i == 0 else "PlayOn",
                                    robots=[("left", 3, position(t), tilt(t))]))
            return truth_of(frames)["players"][0]["distance"]

        def walk(t):
            return 0.3 * t

        cases = [
            # what the torso does, metres walked
            ("walks 0.3 m/s: 9 steps between 10 means", walk, None, 2.7),
            ("sways 3 cm in place", lambda t: 0.03 * (-1) ** round(5 * t), None, 0.108),
            ("falls in second 4", walk, lambda t: 80.0 if 4.0 <= t < 4.6 else 0.0, 2.1),
            ("leans 35 degrees in second 4", walk, lambda t: 35.0 if t == 4.4 else 0.0, 2.1),
            ("is placed 2 m further on at 5.0 s", lambda t: walk(t) + 2 * (t >= 5.0), None, 2.1),
        ]
        for name, position, tilt, metres in cases:
            with self.subTest(name):
                self.assertAlmostEqual(walked(position, *([tilt] if tilt else [])), metres)

    def test_a_recorded_real_match(self):
        # One robot a team; the left one lay from before the kick-off to the end.
        with open(os.path.join(HERE, "data", "real_monitor_1v1.jsonl")) as file:
            summary = truth_of(json.loads(line) for line in file)
        self.assertEqual(summary["teams"], {"left": "A", "right": "B"})
        self.assertEqual(summary["score"], {"left": 0, "right": 0})
        self.assertAlmostEqual(summary["duration"], 150.155)
        by_side = {p["team"]: p for p in summary["players"]}
        self.assertEqual(sorted(by_side), ["left", "right"])
        self.assertEqual((by_side["left"]["falls"], by_side["left"]["getups"]), (0, 0))
        self.assertTrue(by_side["left"]["fallen"])
        self.assertEqual((by_side["right"]["falls"], by_side["right"]["getups"]), (0, 0))
        self.assertEqual(by_side["right"]["name"], "B")


def free_base_port():
    """A base port whose slot-1 pair and the pair one stride up are free, below the ephemeral
    ports: those of the connections other tests make come and go, and one could take a pair
    between the look and the server's start."""
    with open("/proc/sys/net/ipv4/ip_local_port_range") as file:
        ephemeral = int(file.read().split()[0])
    for _ in range(50):
        base = random.randrange(10000, ephemeral - ports.PORT_STRIDE - 4)
        pairs = ports.candidates(ports.slot_pair(base, 1))[:2]
        if all(ports.port_is_free(p) for pair in pairs for p in pair):
            return base
    raise unittest.SkipTest("no free ports on 127.0.0.1")


@mock.patch.multiple(real_match, JOIN_STALL_SECONDS=1.5, FRAME_WAIT_SECONDS=3.0,
                     START_WAIT_SECONDS=10.0)
class JoinTest(unittest.TestCase):
    """Matches against fake_sync_server.py, with stand-ins for the monitor and the players."""

    def setUp(self):
        self.ship = tempfile.mkdtemp(prefix="vandrel-real-match-test.")
        self.addCleanup(shutil.rmtree, self.ship)
        os.makedirs(os.path.join(self.ship, "monitor"))
        os.symlink(os.path.join(DATA, "fake_monitor.py"),
                   os.path.join(self.ship, "monitor", "vandrel-monitor"))
        for entrant in ("A", "B"):
            os.makedirs(os.path.join(self.ship, "players", entrant))
            os.symlink(os.path.join(DATA, "fake_player.py"),
                       os.path.join(self.ship, "players", entrant, "vandrel"))
        with open(os.path.join(self.ship, "players", "A", "params.json"), "w") as file:
            file.write('{"walk_step_duration": 0.2}')
        self.base = free_base_port()

    def play(self, **environment):
        options = argparse.Namespace(
            real=shlex.join([sys.executable, os.path.join(DATA, "fake_sync_server.py")]),
            ship=self.ship, duration=1.0, team_size=2, slot=1, base_port=self.base,
            wall_limit=60.0, match=1, seed=1, left="A", right="B", real_time=False)
        match = Match(options)
        try:
            with mock.patch.dict(os.environ, environment):
                return match.play()
        finally:
            match.stop()
            shutil.rmtree(match.work, ignore_errors=True)

    def started(self, entrant):
        with open(os.path.join(self.ship, "players", entrant, "argv.log")) as file:
            return [line.split() for line in file]

    def test_each_player_joins_once_with_its_entrants_params(self):
        summary = self.play()
        self.assertEqual(summary["joins_again"], 0)
        self.assertEqual(summary["teams"], {"left": "A", "right": "B"})
        self.assertEqual(len(summary["players"]), 4)
        port = f"--port={self.base + 2}"
        # Each number plays its type of the team's table (both 0 in a team of two).
        self.assertEqual(self.started("A"), [
            [port, "--team=A", f"--num={n}", "--type=0", "--sync", "--params=params.json"]
            for n in (1, 2)])
        self.assertEqual(self.started("B"), [[port, "--team=B", f"--num={n}", "--type=0", "--sync"]
                                             for n in (1, 2)])

    def test_players_slow_to_ask_for_their_body_join_at_once(self):
        # Busy for 30 of the server's steps after connecting: the server would step on with the
        # players on the field, were they not stopped.
        summary = self.play(FAKE_REQUEST_DELAY="0.3")
        self.assertEqual(summary["joins_again"], 0)
        self.assertEqual(len(summary["players"]), 4)

    def test_a_team_slow_to_ask_for_its_bodies_joins_without_a_hold(self):
        # The search and real-check start their players as a Team: on a sync server each asks
        # with the others stopped, so none comes after the server's grace steps.
        logs = tempfile.mkdtemp(prefix="vandrel-team-test.")
        self.addCleanup(shutil.rmtree, logs)
        launch = real_server.command_launcher(
            shlex.join([sys.executable, os.path.join(DATA, "fake_sync_server.py")]), True, logs)
        server = real_server.RealServer(launch, ports.slot_pair(self.base, 1),
                                        os.path.join(logs, "server.log"))
        self.addCleanup(server.stop)
        lines = socket.create_connection(("127.0.0.1", server.monitor_port)).makefile("rb")
        self.addCleanup(lines.close)
        build = os.path.join(self.ship, "players", "A")
        with mock.patch.dict(os.environ, FAKE_REQUEST_DELAY="0.3"):
            team = real_server.Team(build, server.agent_port, (1, 2, 3), True, logs, build)
        self.addCleanup(team.stop)
        robots = 0
        while robots < 3:
            ready = select.select([lines], [], [], 3.0)[0]
            self.assertTrue(ready, "the server held")
            robots = len(json.loads(lines.readline())["robots"])

    def test_a_player_that_holds_the_server_is_dropped_and_started_again(self):
        summary = self.play(FAKE_HOLD="2")
        self.assertEqual(summary["joins_again"], 1)
        self.assertEqual(len(summary["players"]), 4)
        self.assertEqual([argv[2] for argv in self.started("A")], ["--num=1", "--num=2", "--num=2"])
        self.assertGreaterEqual(summary["duration"], 1.0)

    def test_a_server_that_stays_held_fails_the_match(self):
        with self.assertRaisesRegex(MatchError, "^no monitor frame for 3 s: the server stalled "
                                                r"\(game time 0.00 s, 1 robots on the field\), "
                                                "also once player 2 of team A that held it was "
                                                "dropped$"):
            self.play(FAKE_HOLD="2", FAKE_HOLD_FOREVER="1")

    def test_ports_another_program_listens_on_are_passed_over(self):
        with socket.socket() as other:
            other.bind(("127.0.0.1", self.base + 3))  # the slot's monitor port
            other.listen()
            self.play()
        moved = f"--port={self.base + 2 + ports.PORT_STRIDE}"
        self.assertEqual({argv[0] for argv in self.started("A") + self.started("B")}, {moved})


if __name__ == "__main__":
    unittest.main()

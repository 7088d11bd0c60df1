#!/usr/bin/env python3
"""scripts/record-real and its writer: the monitor's ground truth turned into a replay file.

usage: record_real_test.py SOURCE_DIR VANDREL_MONITOR
"""
import io
import json
import os
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from toolkit import replay_from_monitor

SOURCE_DIR = MONITOR = None


def monitor_line(time, mode="PlayOn", score=(0, 0), robots=(), ball=(0, 0, 0.04), env=False):
    """One line as vandrel-monitor prints it; robots as (team, unum, x, y, heading, tilt)."""
    line = {"time": time, "half": 1, "play_mode": mode, "score": list(score),
            "teams": ["Korvale", "Rivals"], "ball": list(ball) if ball else None,
            "robots": [{"team": t, "unum": n, "pos": [x, y, 0.3], "heading": h, "tilt": tilt}
                       for t, n, x, y, h, tilt in robots]}
    if env:
        line = {"env": {"field_length": 30, "field_width": 20, "goal_width": 2.1,
                        "play_modes": []}, **line}
    return line


def build(lines):
    """The replay the writer makes of the lines, parsed."""
    out = io.StringIO()
    builder = replay_from_monitor.ReplayBuilder(out)
    for line in lines:
        builder.add(line)
    builder.finish()
    return json.loads(out.getvalue())


def events(replay):
    return [(e["t"], e["type"], e.get("team"), e.get("unum")) for e in replay["events"]]


class ReplayFromMonitor(unittest.TestCase):
    def test_events_from_the_ground_truth(self):
        standing, lying, kneeling = 5, 95, 45
        cases = [  # what happens, the mode of a first line at 0.0, the lines after it, the events
            ("kick-off", "PlayOn", [monitor_line(0.04, "KickOff_Right")],
             [(0.04, "kickoff", "r", None)]),
            ("goal", "PlayOn", [monitor_line(0.04, "Goal_Left", (1, 0))],
             [(0.04, "goal", "l", None)]),
            ("fall and get-up, once each while half up", "PlayOn", [
                monitor_line(0.04, robots=[("left", 3, 1, 1, 0, lying)]),
                monitor_line(0.08, robots=[("left", 3, 1, 1, 0, kneeling)]),
                monitor_line(0.12, robots=[("left", 3, 1, 1, 0, lying)]),
                monitor_line(0.16, robots=[("left", 3, 1, 1, 0, standing)]),
            ], [(0.04, "fall", "l", 3), (0.16, "getup", "l", 3)]),
            ("a beam before the kick-off", "BeforeKickOff", [
                monitor_line(0, "BeforeKickOff", robots=[("right", 1, 9.5, 0, 180, standing)]),
            ], [(0.04, "beam", "r", 1)]),
            ("the same jump in play is no beam", "PlayOn", [
                monitor_line(0.04, robots=[("right", 1, 9.5, 0, 180, standing)]),
            ], []),
            ("a robot without a team is left out", "PlayOn", [
                monitor_line(0.04, robots=[("unknown", 0, 1, 1, 0, lying)]),
            ], []),
        ]
        for name, first_mode, lines, expected in cases:
            with self.subTest(name):
                first = monitor_line(0.0, first_mode, robots=[
                    ("right", 1, 0, -6, 180, standing), ("left", 3, 1, 1, 0, standing)], env=True)
                replay = build([first] + lines)
                self.assertEqual(events(replay), expected)

    def test_frames_keep_a_clock_that_runs_before_the_kick_off(self):
        robots = [("right", 4, 2, 1, -90.4, 3), ("left", 7, -1.234, 0.5, 12.6, 3)]
        lines = [monitor_line(0.0, "BeforeKickOff", robots=robots, env=True)]
        lines += [monitor_line(0.0, "BeforeKickOff", robots=robots) for _ in range(3)]
        lines += [monitor_line(0.04 * i, "PlayOn", robots=robots, ball=(1.005, -2, 0.04))
                  for i in range(1, 6)]
        replay = build(lines)
        self.assertEqual(replay["source"], "real")
        self.assertEqual(replay["field"], {"length": 30, "width": 20, "goal_width": 2.1})
        self.assertEqual(replay["teams"], {"left": "Korvale", "right": "Rivals"})
        # One frame in 0.06 s at most, and the frame of the new play mode.
        self.assertEqual([f[0] for f in replay["frames"]], [0, 0.08, 0.16, 0.24, 0.32])
        self.assertEqual([f[1] for f in replay["frames"]], [0, 0, 0.04, 0.12, 0.2])
        self.assertEqual(replay["frames"][2],
                         [0.16, 0.04, "PlayOn", 0, 0, 1, -2,  # 1.005 rounds to 1.0 as a double
                          [["l", 7, -1.23, 0.5, 13, 0], ["r", 4, 2, 1, -90, 0]]])
        self.assertEqual(replay["duration"], 0.32)

    def test_a_bad_line_changes_nothing(self):
        good = monitor_line(0.04, robots=[("left", 3, 1, 1, 0, 5)])
        bad_lines = [
            {**good, "time": "soon"},
            {**good, "score": [1]},
            {**good, "robots": [{"team": "left", "unum": 3, "pos": [1], "heading": 0, "tilt": 95}]},
            {**good, "robots": [{"team": "left", "unum": 3, "pos": [1, 2, 0], "heading": 0,
                                 "tilt": float("nan")}]},
            [],
        ]
        for bad in bad_lines:
            with self.subTest(bad=json.dumps(bad)[:80]):
                out = io.StringIO()
                builder = replay_from_monitor.ReplayBuilder(out)
                builder.add(monitor_line(0, robots=[("left", 3, 1, 1, 0, 5)], env=True))
                with self.assertRaises(ValueError):
                    builder.add(bad)
                builder.add(good)
                builder.finish()
                replay = json.loads(out.getvalue())
                self.assertEqual(len(replay["frames"]), 1)  # 0.04 s later: no new frame yet
                self.assertEqual(replay["events"], [])
                self.assertEqual(replay["duration"], 0.04)


def sample_frames():
    with open(os.path.join(SOURCE_DIR, "tests", "monitor", "data", "monitor-sample.txt")) as f:
        return [line.rstrip("\n") for line in f if line.strip()]


class FakeMonitorPort:
    """A monitor port on loopback that sends the given frames to one client, then closes, or
    with `hold` keeps the connection open until `release`."""

    def __init__(self, frames, hold=False):
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.port = self.listener.getsockname()[1]
        self.sent = threading.Event()
        self.released = threading.Event()
        if not hold:
            self.released.set()
        self.thread = threading.Thread(target=self.serve, args=(frames,), daemon=True)
        self.thread.start()

    def serve(self, frames):
        client, _ = self.listener.accept()
        with client:
            for frame in frames:
                data = frame.encode()
                client.sendall(struct.pack(">I", len(data)) + data)
            self.sent.set()
            self.released.wait()
        self.listener.close()

    def release(self):
        self.released.set()
        self.thread.join()


class RecordReal(unittest.TestCase):
    def command(self, port, path):
        return [os.path.join(SOURCE_DIR, "scripts", "record-real"), "127.0.0.1",
                f"--monitor-port={port}", path]

    def record(self, port, path):
        return subprocess.run(self.command(port, path),
                              env={**os.environ, "VANDREL_MONITOR": MONITOR},
                              stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)

    def test_records_the_sample_stream_of_a_real_server(self):
        server = FakeMonitorPort(sample_frames())
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "real.json")
            run = self.record(server.port, path)
            self.assertEqual(run.returncode, 0, run.stderr)
            self.assertIn("21 monitor frames", run.stderr)
            with open(path) as f:
                replay = json.load(f)
        self.assertEqual(replay["field"], {"length": 21, "width": 14, "goal_width": 2})
        self.assertEqual(replay["teams"]["left"], "Korvale")
        first, last = replay["frames"][0], replay["frames"][-1]
        self.assertEqual(first[2], "BeforeKickOff")
        self.assertEqual(last[1], 4.64)  # the game time of the last monitor frame
        self.assertEqual(last[2], "PlayOn")
        # The robot walked towards the ball, which it had pushed on.
        robot = last[7][0]
        self.assertEqual(robot[:2], ["l", 2])
        self.assertGreater(robot[2], first[7][0][2] + 0.5)
        self.assertGreater(last[5], 1)

    def test_ctrl_c_completes_the_file(self):
        server = FakeMonitorPort(sample_frames(), hold=True)
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "real.json")
            # Its own process group, which gets the SIGINT as a terminal's Ctrl-C would send it.
            recorder = subprocess.Popen(self.command(server.port, path),
                                        env={**os.environ, "VANDREL_MONITOR": MONITOR},
                                        stdin=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                        text=True, start_new_session=True)
            try:
                self.assertTrue(server.sent.wait(20))
                time.sleep(1)  # for the frames to pass through both processes
                os.killpg(recorder.pid, signal.SIGINT)
                _, err = recorder.communicate(timeout=20)
            finally:
                server.release()
                if recorder.poll() is None:
                    recorder.kill()
            self.assertEqual(recorder.returncode, 0, err)
            self.assertIn("21 monitor frames", err)
            with open(path) as f:
                self.assertEqual(json.load(f)["frames"][-1][1], 4.64)

    def test_no_server_leaves_no_file(self):
        with socket.create_server(("127.0.0.1", 0)) as taken:
            port = taken.getsockname()[1]
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "real.json")
            run = self.record(port, path)
            self.assertEqual(run.returncode, 1)
            self.assertIn("record-real: no monitor frame came", run.stderr)
            self.assertFalse(os.path.exists(path))

    def test_usage(self):
        for args in ([], ["127.0.0.1"], ["--bogus", "127.0.0.1", "f.json"]):
            with self.subTest(args=args):
                run = subprocess.run([os.path.join(SOURCE_DIR, "scripts", "record-real")] + args,
                                     capture_output=True, text=True, timeout=10)
                self.assertEqual(run.returncode, 2)
                self.assertIn("usage: scripts/record-real HOST", run.stderr)


if __name__ == "__main__":
    SOURCE_DIR, MONITOR = sys.argv[1], sys.argv[2]
    unittest.main(argv=[sys.argv[0]], verbosity=2)

#!/usr/bin/env python3
"""The replay page in a real browser: headless Chromium loads it with recorded replays, seeks,
plays, and the tests read what it shows through window.viewer and a screenshot.

usage: viewer_test.py SOURCE_DIR (the page is served by its scripts/view, the replays come from
tests/viewer/data). Exits with 77 (skipped) when Chromium, its driver, Selenium or PIL is
missing.
"""
import io
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

SKIPPED = 77
SOURCE_DIR = DATA_DIR = None

try:
    from PIL import Image
    from selenium import webdriver
    from selenium.webdriver.chrome.options import Options
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
except ImportError as error:
    Image = webdriver = None
    IMPORT_ERROR = str(error)

PRACTICE = "practice-match.json"  # tests/viewer/data/practice-scenario.json, 40 s, eleven players
REAL = "real-match.json"          # scripts/record-real on a real server, 32 s, eleven players
BLUE = (0x1E, 0x88, 0xE5)
GRASS = (0x2E, 0x7D, 0x32)


def chromium_flags(profile):
    flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--window-size=1280,800", "--user-data-dir=" + profile]
    if os.geteuid() == 0:
        flags.append("--no-sandbox")  # Chromium refuses to start its sandbox as root
    return flags


def close_to(colour, expected, tolerance=40):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, expected))


class ReplayPage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.files = {}
        for name in (PRACTICE, REAL):
            with open(os.path.join(DATA_DIR, name)) as file:
                cls.files[name] = json.load(file)
        cls.server = subprocess.Popen(
            [os.path.join(SOURCE_DIR, "scripts", "view")]
            + [os.path.join(DATA_DIR, name) for name in cls.files],
            stdout=subprocess.PIPE, text=True)
        line = cls.server.stdout.readline()
        if not line.startswith("viewer: "):
            cls.server.kill()
            raise RuntimeError("scripts/view did not print its address: " + line)
        cls.base = line.split(" ", 1)[1].strip().split("?", 1)[0]
        cls.profile = tempfile.mkdtemp(prefix="viewer-test-")
        options = Options()
        for flag in chromium_flags(cls.profile):
            options.add_argument(flag)
        options.binary_location = shutil.which("chromium")
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        try:
            cls.browser = webdriver.Chrome(service=Service(shutil.which("chromedriver")),
                                           options=options)
        except Exception:
            cls.server.kill()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        cls.server.terminate()
        cls.server.wait()
        shutil.rmtree(cls.profile, ignore_errors=True)

    def setUp(self):
        self.expected_console_errors = []

    def tearDown(self):
        errors = [entry["message"] for entry in self.browser.get_log("browser")
                  if entry["level"] == "SEVERE"]
        unexpected = [e for e in errors
                      if not any(part in e for part in self.expected_console_errors)]
        self.assertEqual(unexpected, [], "errors on the browser's console")

    # What the page shows, through its state.
    def state(self):
        return self.browser.execute_script("return window.viewer.state")

    def open_page(self, query=""):
        self.browser.get(self.base + query)
        self.wait_for(lambda s: s["loaded"] or s["message"] and "loading" not in s["message"])
        return self.state()

    def open_replay(self, name):
        state = self.open_page("?replay=replays/" + name)
        self.assertTrue(state["loaded"], state["message"])
        return state

    def wait_for(self, condition, seconds=10):
        deadline = time.monotonic() + seconds
        while True:
            state = self.state()
            if condition(state):
                return state
            if time.monotonic() > deadline:
                self.fail("the page never got there: " + json.dumps(
                    {k: state[k] for k in ("loaded", "message", "time", "playing")}))
            time.sleep(0.05)

    def seek(self, t):
        self.browser.execute_script("window.viewer.seek(arguments[0])", t)
        return self.state()

    def robot(self, state, team, unum):
        found = [r for r in state["robots"] if r["team"] == team and r["unum"] == unum]
        self.assertEqual(len(found), 1, f"{team} {unum} drawn once")
        return found[0]

    def screenshot(self):
        return Image.open(io.BytesIO(self.browser.get_screenshot_as_png())).convert("RGB")

    def canvas_origin(self):
        box = self.browser.execute_script(
            "const r = document.getElementById('field').getBoundingClientRect();"
            "return [r.left, r.top, r.width, r.height];")
        return box

    def test_seeking_shows_the_score_mode_and_game_time_of_that_moment(self):
        self.open_replay(PRACTICE)
        cases = [  # time, score, mode, game time
            (0.02, (0, 0), "BeforeKickOff", 0.0),
            (3.5, (0, 0), "KickOff_Left", 0.5),
            (10.0, (0, 0), "PlayOn", 7.0),
            (14.4, (1, 0), "Goal_Left", 11.4),   # scored at 14.34
            (18.0, (1, 0), "KickOff_Right", 15.0),
            (39.98, (1, 0), "PlayOn", 36.98),
            (500, (1, 0), "PlayOn", 36.98),      # past the end: the last frame
        ]
        for t, score, mode, game_time in cases:
            with self.subTest(time=t):
                state = self.seek(t)
                self.assertEqual((state["score"]["left"], state["score"]["right"]), score)
                self.assertEqual(state["mode"], mode)
                self.assertAlmostEqual(state["gameTime"], game_time, delta=0.05)
                shown = self.browser.find_element(By.ID, "score").text
                self.assertEqual(shown, f"{score[0]} : {score[1]}")
                self.assertEqual(self.browser.find_element(By.ID, "mode").text, mode)

    def test_robots_are_drawn_where_the_file_puts_them(self):
        state = self.open_replay(PRACTICE)
        frames = self.files[PRACTICE]["frames"]
        # Between two frames the robot is drawn on the way from one to the other.
        before, after = frames[300], frames[301]
        mid = (before[0] + after[0]) / 2
        state = self.seek(mid)
        self.assertAlmostEqual(state["time"], mid, places=6)
        pos = {(r[0], r[1]): r for r in before[7]}
        nxt = {(r[0], r[1]): r for r in after[7]}
        striker = self.robot(state, "left", 2)
        self.assertAlmostEqual(striker["x"], (pos["l", 2][2] + nxt["l", 2][2]) / 2, places=6)
        self.assertAlmostEqual(striker["y"], (pos["l", 2][3] + nxt["l", 2][3]) / 2, places=6)
        self.assertEqual(len(state["robots"]), 11)

        # One scale on both axes, y upwards, the field's centre in the canvas's centre.
        left, top, width, height = self.canvas_origin()
        keeper = self.robot(state, "left", 1)
        scale_x = (striker["px"] - keeper["px"]) / (striker["x"] - keeper["x"])
        self.assertGreater(scale_x, 20)
        far = max(state["robots"], key=lambda r: abs(r["y"] - striker["y"]))
        scale_y = (far["py"] - striker["py"]) / (far["y"] - striker["y"])
        self.assertAlmostEqual(scale_y, -scale_x, delta=0.01 * scale_x)
        self.assertAlmostEqual(striker["px"] - striker["x"] * scale_x, width / 2, delta=1)
        self.assertAlmostEqual(striker["py"] + striker["y"] * scale_x, height / 2, delta=1)

        # And the screenshot has the team's colour where the state says the arrow is.
        picture = self.screenshot()
        for robot in state["robots"]:
            colour = picture.getpixel((int(left + robot["px"]), int(top + robot["py"])))
            self.assertTrue(close_to(colour, BLUE), f"{robot['unum']}: {colour} at its place")

    def test_the_screenshot_shows_the_field(self):
        self.open_replay(PRACTICE)
        state = self.seek(10)
        left, top, width, height = self.canvas_origin()
        picture = self.screenshot()
        grass = sum(close_to(picture.getpixel((int(left + x), int(top + y))), GRASS, 12)
                    for x in range(0, int(width), 16) for y in range(0, int(height), 16))
        samples = len(range(0, int(width), 16)) * len(range(0, int(height), 16))
        self.assertGreater(grass / samples, 0.8, "mostly grass")
        # The halfway line crosses the canvas's middle row; the side lines are a field width apart.
        row = int(top + height / 4)
        white = [x for x in range(int(left), int(left + width))
                 if close_to(picture.getpixel((x, row)), (255, 255, 255), 30)]
        centre = left + width / 2
        self.assertTrue(any(abs(x - centre) <= 2 for x in white), "the halfway line")
        scale = (self.robot(state, "left", 2)["px"] - self.robot(state, "left", 1)["px"]) / (
            self.robot(state, "left", 2)["x"] - self.robot(state, "left", 1)["x"])
        for side in (-1, 1):
            line_x = centre + side * 10.5 * scale
            self.assertTrue(any(abs(x - line_x) <= 2 for x in white), f"the goal line at {side}")
        ball = state["ball"]
        self.assertTrue(close_to(picture.getpixel((int(left + ball["px"]), int(top + ball["py"]))),
                                 (0xFF, 0x98, 0x00)), "the ball")

    def test_jumps_to_the_next_fall_and_goal(self):
        self.open_replay(PRACTICE)
        steps = [  # button, time it lands on, what holds then
            ("next-fall", 8.02, lambda s: self.robot(s, "left", 4)["lying"]),
            ("next-fall", 12.02, lambda s: self.robot(s, "left", 9)["lying"]),
            ("next-goal", 14.34, lambda s: s["score"]["left"] == 1),
            ("next-fall", 22.94, lambda s: self.robot(s, "left", 9)["lying"]),
        ]
        self.assertFalse(self.robot(self.state(), "left", 4)["lying"])
        for button, t, holds in steps:
            with self.subTest(button=button, time=t):
                self.browser.find_element(By.ID, button).click()
                state = self.state()
                self.assertAlmostEqual(state["time"], t, places=6)
                self.assertTrue(holds(state))
        self.assertFalse(self.browser.find_element(By.ID, "next-goal").is_enabled(), "no goal after")

    def test_lying_robots_are_marked(self):
        self.open_replay(PRACTICE)
        left, top, _, _ = self.canvas_origin()
        for t, lying in ((7.9, False), (8.1, True)):
            with self.subTest(time=t):
                state = self.seek(t)
                robot = self.robot(state, "left", 4)
                self.assertEqual(robot["lying"], lying)
                picture = self.screenshot()
                ring = [picture.getpixel((int(left + robot["px"] + dx), int(top + robot["py"] + dy)))
                        for dx in range(-25, 26) for dy in range(-25, 26)]
                self.assertEqual(any(close_to(c, (0xFF, 0xD6, 0x00), 30) for c in ring), lying)

    def test_plays_at_the_chosen_speed_and_pauses(self):
        self.open_replay(PRACTICE)
        self.browser.find_element(By.CSS_SELECTOR, "[data-speed='16']").click()
        started = time.monotonic()
        self.browser.find_element(By.ID, "play").click()
        state = self.wait_for(lambda s: s["time"] > 4)
        wall = time.monotonic() - started
        self.assertEqual(state["speed"], 16)
        self.assertLessEqual(state["time"] - 0.02, 16 * wall + 0.5, "not faster than x16")
        self.browser.find_element(By.ID, "play").click()
        paused = self.state()["time"]
        self.assertFalse(self.state()["playing"])
        time.sleep(0.3)
        self.assertEqual(self.state()["time"], paused)
        # To the end, where it stops by itself.
        self.seek(39)
        self.browser.find_element(By.ID, "play").click()
        state = self.wait_for(lambda s: not s["playing"])
        self.assertAlmostEqual(state["time"], 39.98, places=6)

    def test_the_page_loads_nothing_from_elsewhere(self):
        self.open_replay(PRACTICE)
        loaded = self.browser.execute_script(
            "return performance.getEntriesByType('resource').map((e) => e.name)")
        self.assertTrue(loaded, "the page's own files are listed")
        origin = self.base.rstrip("/")
        self.assertEqual([url for url in loaded if not url.startswith(origin + "/")], [])

    def test_the_scrubber_moves_the_time(self):
        self.open_replay(PRACTICE)
        self.browser.execute_script(
            "const s = document.getElementById('scrubber'); s.value = 20;"
            "s.dispatchEvent(new Event('input'));")
        state = self.state()
        self.assertAlmostEqual(state["time"], 20, places=6)
        self.assertEqual(self.browser.find_element(By.ID, "time").text, "20.00 s")

    def test_opens_a_replay_from_the_file_picker(self):
        state = self.open_page()
        self.assertFalse(state["loaded"])
        self.browser.find_element(By.ID, "file").send_keys(os.path.join(DATA_DIR, PRACTICE))
        state = self.wait_for(lambda s: s["loaded"])
        self.assertEqual(state["teams"]["left"], "Korvale")
        self.assertEqual(self.browser.find_element(By.ID, "team-left").text, "Korvale")

    def test_bad_files_are_told_on_the_page(self):
        cases = [  # file content, what the message says
            ("{not json", "not JSON"),
            ('{"replay": "other"}', "not a vandrel replay file"),
            ('{"replay": "vandrel", "version": 1, "field": {"length": 21, "width": 14}, '
             '"frames": []}', "no frames"),
            ('{"replay": "vandrel", "version": 1, "field": {"length": 21, "width": 14}, '
             '"frames": [[0, 0, "PlayOn", 0, 0, 0, 0, [["x", 1, 0, 0, 0, 0]]]]}', "unknown team"),
        ]
        self.open_page()
        for content, message in cases:
            with self.subTest(message=message):
                with tempfile.NamedTemporaryFile("w", suffix=".json", delete=False) as file:
                    file.write(content)
                try:
                    self.browser.find_element(By.ID, "file").send_keys(file.name)
                    state = self.wait_for(lambda s: message in s["message"])
                    self.assertFalse(state["loaded"])
                finally:
                    os.unlink(file.name)
        self.expected_console_errors = ["missing.json"]
        state = self.open_page("?replay=replays/missing.json")
        self.assertIn("cannot load", state["message"])

    def test_a_real_server_match_replays(self):
        state = self.open_replay(REAL)
        data = self.files[REAL]
        self.assertEqual(state["field"]["length"], data["field"]["length"])
        self.assertEqual(state["mode"], "BeforeKickOff")
        # Number 6 fell soon after the kick-off and stayed down.
        self.browser.find_element(By.ID, "next-fall").click()
        state = self.state()
        self.assertAlmostEqual(state["time"], 11.2, places=6)
        self.assertTrue(self.robot(state, "left", 6)["lying"])
        self.assertFalse(self.robot(state, "left", 5)["lying"])
        last = data["frames"][-1]
        state = self.seek(last[0])
        self.assertEqual(state["mode"], last[2])
        self.assertEqual(len(state["robots"]), len(last[7]))
        for row in last[7]:
            robot = self.robot(state, {"l": "left", "r": "right"}[row[0]], row[1])
            self.assertAlmostEqual(robot["x"], row[2], places=6)
            self.assertAlmostEqual(robot["y"], row[3], places=6)


def main():
    global SOURCE_DIR, DATA_DIR
    SOURCE_DIR = os.path.abspath(sys.argv[1])
    DATA_DIR = os.path.join(SOURCE_DIR, "tests", "viewer", "data")
    missing = [name for name in ("chromium", "chromedriver") if not shutil.which(name)]
    if webdriver is None:
        missing.append(f"python3-selenium or python3-pil ({IMPORT_ERROR})")
    if missing:
        print("SKIPPED: the browser tests need " + ", ".join(missing))
        return SKIPPED
    program = unittest.main(argv=[sys.argv[0]], exit=False, verbosity=2)
    return 0 if program.result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())

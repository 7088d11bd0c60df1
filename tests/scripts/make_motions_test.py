"""The tunables of scripts/make-motions.py: params files, --out and --params-table."""

import contextlib
import importlib.util
import io
import json
import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
SCRIPT = os.path.join(ROOT, "scripts", "make-motions.py")
FOLDERS = ("data2", "dataCustom", "dataCustomAcc", "dataKick", "dataGetup")
FRONT = "data2/frontLyingCross_to_standup.dat"
BACK = "data2/backLyingCrossToFrontLyingCross.dat"
SHOTS = ["%s/stand2_to_shoot_0%d_and_stand2.dat" % (folder, i)
         for folder in ("dataCustom", "dataCustomAcc") for i in range(1, 5)]
KICKS = ["dataKick/strike_right.dat", "dataKick/strike_left.dat"]

found = importlib.util.spec_from_file_location("make_motions", SCRIPT)
make_motions = importlib.util.module_from_spec(found)
found.loader.exec_module(make_motions)


def committed():
    """Every motion file of the repository: name below the root -> bytes."""
    files = {}
    for folder in FOLDERS:
        for entry in os.listdir(os.path.join(ROOT, folder)):
            if entry.endswith(".dat"):
                with open(os.path.join(ROOT, folder, entry), "rb") as f:
                    files[folder + "/" + entry] = f.read()
    return files


def written(out):
    files = {}
    for folder in os.listdir(out):
        for entry in os.listdir(os.path.join(out, folder)):
            with open(os.path.join(out, folder, entry), "rb") as f:
                files[folder + "/" + entry] = f.read()
    return files


def run(*args):
    return subprocess.run([sys.executable, SCRIPT] + list(args), capture_output=True, text=True,
                          timeout=60)


class Case(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)
        self.out = os.path.join(self.tmp.name, "out", "motions")

    def params(self, content):
        path = os.path.join(self.tmp.name, "params.json")
        with open(path, "w") as f:
            f.write(content if isinstance(content, str) else json.dumps(content))
        return path


class Defaults(Case):
    def test_defaults_write_the_committed_files_byte_for_byte(self):
        table = json.loads(run("--params-table").stdout.splitlines()[-1])["tunables"]
        cases = [("no params file", None), ("an empty object", {}),
                 ("every default of the table", {t["name"]: t["default"] for t in table})]
        expected = committed()
        for what, params in cases:
            with self.subTest(what):
                args = ["--out=" + self.out]
                if params is not None:
                    args.append("--params=" + self.params(params))
                result = run(*args)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(written(self.out), expected)


    def test_each_robot_types_own_motion_is_its_params_file_made(self):
        # types/N/ holds files made from a params file of params/; the README names it.
        made = {"types/1/data2/backLyingCrossToFrontLyingCross.dat":
                "params/getup-back-long-legs.json",
                "types/3/data2/backLyingCrossToFrontLyingCross.dat":
                "params/getup-back-kip.json",
                "types/0/dataGetup/front_to_standing.dat": "params/getup-keys-front.json",
                "types/2/dataGetup/front_to_standing.dat": "params/getup-keys-front.json",
                "types/4/dataGetup/front_to_standing.dat":
                "params/getup-keys-front-type4.json"}
        for name, params in made.items():
            with self.subTest(name):
                result = run("--out=" + self.out, "--params=" + os.path.join(ROOT, params))
                self.assertEqual(result.returncode, 0, result.stderr)
                relative = name.split("/", 2)[2]
                with open(os.path.join(self.out, relative), "rb") as f, \
                        open(os.path.join(ROOT, name), "rb") as g:
                    self.assertEqual(f.read(), g.read())


class BadParams(Case):
    def test_refused_with_one_line_naming_file_and_key(self):
        # (what, file content or None for a file that is not there, key named or None)
        cases = [
            ("unreadable", None, None),
            ("not JSON", '{"front_frog_hold": 3', None),
            ("not an object", "[1, 2]", None),
            ("a number", "3", None),
            ("unknown key", '{"front_frog_hld": 3}', "front_frog_hld"),
            ("string value", '{"front_frog_knee": "110"}', "front_frog_knee"),
            ("boolean value", '{"front_frog_knee": true}', "front_frog_knee"),
            ("null value", '{"back_tip_roll": null}', "back_tip_roll"),
            ("NaN", '{"front_frog_knee": NaN}', "front_frog_knee"),
            ("Infinity", '{"back_tip_pace": Infinity}', "back_tip_pace"),
            ("-Infinity", '{"kick_lean": -Infinity}', "kick_lean"),
            ("overflowing to infinity", '{"kick_lean": 1e999}', "kick_lean"),
            ("above the range", '{"front_frog_knee": 131}', "front_frog_knee"),
            ("below the range", '{"front_squat_pace": 1.4}', "front_squat_pace"),
            ("non-integer for an integer key", '{"back_tip_hold": 8.5}', "back_tip_hold"),
            ("key given twice", '{"back_tip_hold": 8, "back_tip_hold": 9}', "back_tip_hold"),
            ("a bad key after good ones", '{"front_frog_knee": 100, "kick_settle": 2.5}',
             "kick_settle"),
        ]
        for what, content, key in cases:
            with self.subTest(what):
                path = (os.path.join(self.tmp.name, "missing.json") if content is None
                        else self.params(content))
                result = run("--params=" + path, "--out=" + self.out)
                self.assertEqual(result.returncode, 1)
                lines = result.stderr.splitlines()
                self.assertEqual(len(lines), 1, result.stderr)
                self.assertIn(path, lines[0])
                if key is not None:
                    self.assertIn(key, lines[0])
                self.assertEqual(result.stdout, "")
                self.assertFalse(os.path.exists(self.out))


class ChangedValue(Case):
    def test_a_value_changes_its_motion_and_only_it(self):
        # (params, files expected to differ from the committed ones)
        cases = [
            ({"front_squat_pace": 3}, [FRONT]),
            ({"front_frog_roll": 25, "front_rise_hold": 7}, [FRONT]),
            ({"back_tip_hold": 12}, [BACK]),
            ({"back_tip_knee": 120.5}, [BACK]),
            ({"back_kip": 1}, [BACK]),
            ({"back_kip_tuck": 0, "back_kip_push": 1}, []),  # only read by the kip
            ({"kick_strike_hip": -60}, SHOTS),
            ({"kick_settle": 6}, SHOTS),
            ({"kick_straight_lean": 10}, KICKS),
            ({"front_frog_hold": 3.0}, []),  # an integral float is the integer
        ]
        expected = committed()
        for params, changed in cases:
            with self.subTest(params):
                result = run("--params=" + self.params(params), "--out=" + self.out)
                self.assertEqual(result.returncode, 0, result.stderr)
                got = written(self.out)
                self.assertEqual(set(got), set(expected))
                self.assertEqual(sorted(n for n in got if got[n] != expected[n]), sorted(changed))

    def test_each_range_extreme_passes_the_scripts_checks(self):
        for t in make_motions.TUNABLES:
            for value in (t[2], t[3]):
                with self.subTest(name=t[0], value=value):
                    out = os.path.join(self.tmp.name, "%s_%s" % (t[0], value))
                    args = ["--params=" + self.params({t[0]: value}), "--out=" + out]
                    with contextlib.redirect_stdout(io.StringIO()):
                        self.assertEqual(make_motions.main(args), 0)

    def test_check_refuses_what_a_joint_cannot_do(self):
        stand = dict(make_motions.STAND2)
        cases = [
            ("a joint beyond its range", [dict(stand, llj4=131)], "llj4"),
            ("a jump beyond MAX_JUMP", [stand, dict(stand, llj4=stand["llj4"] + 31)], "jump"),
            ("more steps than the player stores", [stand] * (make_motions.MAX_STEPS + 1),
             "steps"),
        ]
        for what, rows, word in cases:
            with self.subTest(what):
                with self.assertRaisesRegex(make_motions.Refused, word):
                    make_motions.check("x.dat", rows)


class Table(Case):
    def test_params_table_is_the_last_line_and_writes_nothing(self):
        result = run("--params-table", "--out=" + self.out)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertFalse(os.path.exists(self.out))
        table = json.loads(result.stdout.splitlines()[-1])
        self.assertEqual(list(table), ["tunables"])
        names = [t["name"] for t in table["tunables"]]
        self.assertEqual(len(names), len(set(names)))
        for t in table["tunables"]:
            with self.subTest(t["name"]):
                self.assertEqual(set(t), {"name", "default", "min", "max", "integer", "about"})
                self.assertRegex(t["name"], r"^(front|back|kick|getup)_[a-z_]+$")
                self.assertIsInstance(t["integer"], bool)
                self.assertTrue(t["about"])
                for bound in ("default", "min", "max"):
                    self.assertIsInstance(t[bound], int if t["integer"] else (int, float))
                    self.assertNotIsInstance(t[bound], bool)
                self.assertLessEqual(t["min"], t["default"])
                self.assertLessEqual(t["default"], t["max"])
                self.assertLess(t["min"], t["max"])


if __name__ == "__main__":
    unittest.main()

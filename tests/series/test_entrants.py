"""The entrants of a series as the options give them, and an entrant's shipped folder."""

import json
import os
import shutil
import stat
import tempfile
import unittest

from series.entrants import EntrantError, entrants, ship

HERE = os.path.dirname(os.path.abspath(__file__))


def write(path, text, mode=0o644):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as file:
        file.write(text)
    os.chmod(path, mode)


class EntrantsTest(unittest.TestCase):
    def setUp(self):
        self.cwd = tempfile.mkdtemp(prefix="vandrel-entrants-test.")
        self.addCleanup(shutil.rmtree, self.cwd)
        write(os.path.join(self.cwd, "params", "walk.json"), '{"step_forward_max": 0.12}')
        write(os.path.join(self.cwd, "kick.json"), "{}")

    def test_players_and_params_from_the_options(self):
        walk = os.path.join(self.cwd, "params", "walk.json")
        kick = os.path.join(self.cwd, "kick.json")
        cases = [
            # left, left params, right, right params -> (A player, A params), (B player, B params)
            ((None, None, None, None), ("", None), ("", None)),
            (("build/vandrel", None, None, None), ("build/vandrel", None), ("build/vandrel", None)),
            (("build/vandrel:params/walk.json", None, None, None),
             ("build/vandrel", walk), ("build/vandrel", walk)),
            (("HEAD:params/walk.json", None, "HEAD", None), ("HEAD", walk), ("HEAD", None)),
            ((None, "params/walk.json", None, None), ("", walk), ("", walk)),
            ((None, "params/walk.json", None, "kick.json"), ("", walk), ("", kick)),
            (("HEAD~2", None, None, "kick.json"), ("HEAD~2", None), ("HEAD~2", kick)),
            (("main", None, "/opt/x/vandrel:kick.json", None), ("main", None),
             ("/opt/x/vandrel", kick)),
            ((":kick.json", None, None, None), ("", kick), ("", kick)),
            # Not a params file after the colon: the whole is the player (or revision).
            (("HEAD:README.md", None, None, None), ("HEAD:README.md", None),
             ("HEAD:README.md", None)),
            (("build/a:b/vandrel", None, None, None), ("build/a:b/vandrel", None),
             ("build/a:b/vandrel", None)),
        ]
        for given, a, b in cases:
            with self.subTest(given=given):
                pair = entrants(*given, cwd=self.cwd)
                self.assertEqual([(e.player, e.params) for e in pair], [a, b])

    def test_the_params_file_as_written_names_it_in_the_labels(self):
        a, b = entrants("HEAD:params/walk.json", None, None, "kick.json", cwd=self.cwd)
        self.assertEqual((a.params_as_written, b.params_as_written),
                         ("params/walk.json", "kick.json"))

    def test_refused_with_one_line_naming_the_file(self):
        write(os.path.join(self.cwd, "list.json"), "[1, 2]")
        write(os.path.join(self.cwd, "text.json"), '{"a": "fast"}')
        write(os.path.join(self.cwd, "broken.json"), '{"a": ')
        cases = [
            (("HEAD:missing.json", None, None, None), "cannot read params file missing.json"),
            ((None, "missing.json", None, None), "cannot read params file missing.json"),
            (("HEAD:kick.json", "params/walk.json", None, None),
             "two params files for A: kick.json and params/walk.json"),
            ((None, None, "x:kick.json", "kick.json"), "two params files for B"),
            ((None, "list.json", None, None), "list.json is not a JSON object"),
            ((None, "text.json", None, None), "text.json: a is not a finite number"),
            ((None, "broken.json", None, None), "broken.json is not JSON"),
        ]
        for given, message in cases:
            with self.subTest(given=given):
                with self.assertRaises(EntrantError) as raised:
                    entrants(*given, cwd=self.cwd)
                self.assertIn(message, str(raised.exception))
                self.assertNotIn("\n", str(raised.exception))


class ShipTest(unittest.TestCase):
    """A stub player stands in for the real one: it answers --params-table as told."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="vandrel-ship-test.")
        self.addCleanup(shutil.rmtree, self.folder)
        self.tree = os.path.join(self.folder, "tree")
        for data in ("data2", "dataCustom", "dataCustomAcc"):
            write(os.path.join(self.tree, data, "m.dat"), data)
        self.params = os.path.join(self.folder, "p.json")
        write(self.params, '{"walk_step_duration": 0.2}')

    def stub(self, script):
        path = os.path.join(self.folder, "stub-vandrel")
        write(path, "#!/bin/sh\n" + script, 0o755)
        return path

    def test_the_params_file_goes_with_the_player_and_its_motions(self):
        player = self.stub('case "$*" in *--params-table*) echo "[]"; exit 0;; esac; exit 1\n')
        into = os.path.join(self.folder, "ship", "players", "A")
        ship(into, player, self.tree, self.params)
        with open(os.path.join(into, "params.json")) as file:
            self.assertEqual(json.load(file), {"walk_step_duration": 0.2})
        self.assertTrue(os.stat(os.path.join(into, "vandrel")).st_mode & stat.S_IXUSR)
        for data in ("data2", "dataCustom", "dataCustomAcc"):
            self.assertTrue(os.path.isfile(os.path.join(into, data, "m.dat")))
        self.assertTrue(os.path.isdir(os.path.join(into, "dataWalk")))

    def test_without_params_no_params_file(self):
        into = os.path.join(self.folder, "ship", "players", "B")
        ship(into, self.stub("exit 1\n"), self.tree, None)
        self.assertFalse(os.path.exists(os.path.join(into, "params.json")))

    def test_a_player_that_refuses_the_file_stops_the_shipping(self):
        cases = [
            ("echo \"vandrel: p.json: unknown key 'speed'\" >&2; exit 1\n",
             "the player refuses the params file: vandrel: p.json: unknown key 'speed'"),
            # From before --params: it ignores both options and fails to connect.
            ("echo \"connection failed with: 'Connection refused'\" >&2; exit 1\n",
             "the player does not take a params file"),
        ]
        for script, message in cases:
            with self.subTest(message=message):
                into = os.path.join(self.folder, "ship", "players", "A")
                with self.assertRaises(EntrantError) as raised:
                    ship(into, self.stub(script), self.tree, self.params)
                self.assertEqual(str(raised.exception), message)
                self.assertFalse(os.path.exists(os.path.join(into, "params.json")))


if __name__ == "__main__":
    unittest.main()

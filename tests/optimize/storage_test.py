"""A study storage that cannot be used, or a search that cannot be made, is reported in one line
naming it, with status 1."""

import json
import os
import sqlite3
import subprocess
import tempfile
import unittest

import support

support.require_optuna()
from optimize import studies  # noqa: E402


class UnusableStorage(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)
        self.build = support.stub_player(self.tmp.name)
        self.file = os.path.join(self.tmp.name, "study.db")
        self.storage = "sqlite:///" + self.file

    def corrupt(self):
        with open(self.file, "wb") as f:
            f.write(b"these are no SQLite pages\n" * 200)

    def locked(self):
        holder = sqlite3.connect(self.file, isolation_level=None)
        holder.execute("CREATE TABLE t (x)")
        holder.execute("BEGIN EXCLUSIVE")
        self.addCleanup(holder.close)

    def sphere_study(self):
        studies.prepare(studies.open_storage(self.storage), "s", "sphere", support.TABLE,
                        support.TABLE, {}, 1, popsize=8)

    def start(self, content):
        path = os.path.join(self.tmp.name, "start.json")
        with open(path, "w") as f:
            json.dump(content, f)
        return path

    def search(self, task="sphere", *options):
        return support.optimize(task, "--trials=1", "--jobs=1", "--study=s",
                                "--storage=" + self.storage, "--build=" + self.build, *options,
                                env={"VANDREL_SQLITE_TIMEOUT": "0.5"})

    def worker(self):
        return subprocess.run(support.WORKER + ["--storage=" + self.storage, "--study=s"],
                              capture_output=True, text=True, timeout=60)

    def test_one_line_and_status_1(self):
        cases = [
            # what, how the storage is spoilt, who opens it, what the line says
            ("not a database", self.corrupt, self.search, [self.file, "not an SQLite database"]),
            ("not a database, to a worker", self.corrupt, self.worker,
             [self.file, "not an SQLite database"]),
            ("locked", self.locked, self.search, [self.file, "locked by another program"]),
            ("a study of another task", self.sphere_study, lambda: self.search("walk"),
             ["study s searches for the task sphere, not walk"]),
            ("one tunable to search", lambda: None,
             lambda: self.search("sphere", "--tunables=step_height"),
             ["CMA-ES needs two tunables or more", "--tunables leaves 1"]),
            ("a start with a name the table lacks", lambda: None,
             lambda: self.search("sphere", "--from=" + self.start({"stride": 0.1})),
             ["the start", "no tunable stride"]),
            ("a start outside a range", lambda: None,
             lambda: self.search("sphere", "--from=" + self.start({"step_height": 2.0})),
             ["the start", "step_height is 2.0, not a number from"]),
            ("a start that is no object", lambda: None,
             lambda: self.search("sphere", "--from=" + self.start([0.1])),
             ["the start", "not a JSON object"]),
            ("a params file to compare outside a range", lambda: None,
             lambda: self.search("sphere", "--compare=" + self.start({"step_height": 2.0})),
             ["the params file", "step_height is 2.0, not a number from"]),
        ]
        for what, spoil, run, says in cases:
            with self.subTest(what):
                for name in os.listdir(self.tmp.name):
                    if name.startswith("study.db"):
                        os.remove(os.path.join(self.tmp.name, name))
                spoil()
                done = run()
                self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
                lines = done.stderr.splitlines()
                self.assertEqual(len(lines), 1, done.stderr)
                for part in says:
                    self.assertIn(part, lines[0])


class SameSearch(unittest.TestCase):
    def test_a_table_in_another_order_goes_on_with_the_study_other_rows_do_not(self):
        with tempfile.TemporaryDirectory() as tmp:
            storage = studies.open_storage("sqlite:///" + os.path.join(tmp, "study.db"))

            def prepare(table):
                return studies.prepare(storage, "s", "sphere", table, table, {}, 1, popsize=8)

            prepare(support.TABLE)
            study = prepare(support.TABLE[::-1])
            self.assertEqual(study.user_attrs["space"], support.TABLE)  # its own order
            wider = [dict(support.TABLE[0], max=0.3)] + support.TABLE[1:]
            with self.assertRaisesRegex(studies.StudyError, "searches other tunables, ranges"):
                prepare(wider)


if __name__ == "__main__":
    unittest.main()

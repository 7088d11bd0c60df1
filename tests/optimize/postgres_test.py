"""The search on a PostgreSQL study: a throwaway server on loopback, two workers, one of them
killed mid-trial. Every finished trial stays, the killed one is failed and played again."""

import glob
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

import support

support.require_optuna()
from optuna.trial import TrialState  # noqa: E402

BINARIES = sorted(glob.glob("/usr/lib/postgresql/*/bin"))
USER = "nobody"  # PostgreSQL refuses to run as root


def skip_unless_postgres():
    if not BINARIES:
        print("skipped: no PostgreSQL server (scripts/test installs it)", file=sys.stderr)
        sys.exit(support.SKIPPED)
    try:
        import psycopg2  # noqa: F401
    except ImportError:
        print("skipped: no psycopg2 (scripts/test installs python3-psycopg2)", file=sys.stderr)
        sys.exit(support.SKIPPED)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Postgres:
    """A cluster in a temporary folder, its socket there too, listening on 127.0.0.1 only."""

    def __init__(self, folder):
        self.bin, self.data = BINARIES[-1], os.path.join(folder, "data")
        self.as_user = []
        if os.geteuid() == 0:
            shutil.chown(folder, USER)
            self.as_user = ["runuser", "-u", USER, "--"]
        self.port = free_port()
        self.run("initdb", "-D", self.data, "-U", "vandrel", "--auth=trust", "--no-sync")
        self.run("pg_ctl", "-D", self.data, "-l", os.path.join(folder, "server.log"), "-w",
                 "-o", "-k %s -h 127.0.0.1 -p %d -c fsync=off" % (folder, self.port), "start")
        self.url = "postgresql://vandrel@127.0.0.1:%d/postgres" % self.port

    def run(self, program, *args):
        subprocess.run(self.as_user + [os.path.join(self.bin, program)] + list(args), check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=60)

    def stop(self):
        self.run("pg_ctl", "-D", self.data, "-m", "immediate", "stop")


class KilledWorker(unittest.TestCase):
    def setUp(self):
        skip_unless_postgres()
        self.tmp = tempfile.mkdtemp(prefix="optimize-postgres-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.postgres = Postgres(self.tmp)
        self.addCleanup(self.postgres.stop)
        self.build = support.stub_player(tempfile.mkdtemp(dir=self.tmp))

    def running_trial(self, search):
        """The first trial seen playing (its parameters chosen), once one is."""
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline and search.poll() is None:
            try:
                study = support.study_of(self.postgres.url, "kill")
            except KeyError:  # not created yet
                time.sleep(0.2)
                continue
            for t in study.get_trials(deepcopy=False, states=(TrialState.RUNNING,)):
                if "params" in t.user_attrs:
                    return study, t
            time.sleep(0.1)
        self.fail("no trial ran")

    def test_the_killed_trial_is_failed_and_played_again(self):
        search = subprocess.Popen(
            # Trials long enough that the one seen running is still running when its worker is
            # killed, on a loaded machine too.
            support.OPTIMIZE + ["sphere", "--trials=6", "--jobs=2", "--sleep=3",
                                "--study=kill", "--storage=" + self.postgres.url,
                                "--build=" + self.build, "--out=" + os.path.join(self.tmp, "out")],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.addCleanup(search.kill)
        study, killed = self.running_trial(search)
        os.kill(int(killed.user_attrs["worker"].rsplit(":", 1)[1]), signal.SIGKILL)
        finished_before = {t.number for t in study.get_trials(deepcopy=False,
                                                              states=(TrialState.COMPLETE,))}
        output, _ = search.communicate(timeout=90)
        self.assertEqual(search.returncode, 0, output)
        self.assertIn("was killed by signal 9", output)

        trials = {t.number: t for t in study.get_trials(deepcopy=False)}
        complete = [t for t in trials.values() if t.state == TrialState.COMPLETE]
        self.assertEqual(len(complete), 6)
        self.assertTrue(finished_before <= {t.number for t in complete})
        self.assertEqual(trials[killed.number].state, TrialState.FAIL)
        retries = [t for t in complete if t.system_attrs.get("failed_trial") == killed.number]
        self.assertEqual(len(retries), 1, "played again once")
        self.assertEqual(retries[0].params, trials[killed.number].params)


if __name__ == "__main__":
    unittest.main()

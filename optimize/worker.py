"""A worker of a parameter search: plays trials of one study until the study has its total of
finished trials. scripts/optimize starts its workers with it; on another machine that reaches
the study's storage, start more by hand (from the project root, with the player built):

  PYTHONPATH=. python3 -m optimize.worker --storage=URL --study=NAME [--jobs=N] [--slot=K] [--real=COMMAND]
                             [--build=DIR] [--work=DIR]

--jobs=N starts N workers side by side (slots K to K+N-1); a worker's slot gives it its ports,
3500 + 2 * slot and the next (or further on where those are taken). Each trial runs on a server
of its own. A worker killed mid-trial loses that trial only: another worker sees its heartbeat
stop and plays the trial again.
"""

import argparse
import contextlib
import os
import signal
import socket
import subprocess
import sys
import time

import optuna
import sqlalchemy.exc
from optuna.trial import TrialState

from optimize import sampler, studies, tasks

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
POLL = 0.5  # seconds between looks at the study while the others' trials make up the total
FAILURES_IN_A_ROW = 3  # a worker whose trials fail this often in a row stops


class Worker:
    def __init__(self, study, lock, task, env):
        self.study, self.lock, self.task, self.env = study, lock, task, env
        self.space = study.user_attrs["space"]
        self.defaults = study.user_attrs["defaults"]
        self.failures, self.last_failure = 0, ""
        self.name = "%s:%d" % (socket.gethostname(), os.getpid())

    def say(self, line):
        print("worker %d: %s" % (self.env.slot, line), flush=True)

    def run(self):
        """Plays trials until the study has its total; 0, or 1 after too many failures."""
        while True:
            with contextlib.ExitStack() as self.placing:
                # Held from the look at the study until the new trial has its place (objective
                # lets it go): no two workers make a trial from the same look, so the total and
                # CMA-ES's generations come out exact.
                self.placing.enter_context(self.lock(self.study))
                target = self.study.user_attrs["trials"]
                found = studies.counts(self.study)
                done, running = found.get(TrialState.COMPLETE, 0), found.get(TrialState.RUNNING, 0)
                if done >= target:
                    return 0
                if done + running >= target or not self.trial_to_start(found):
                    # The others' trials make up the total, or CMA-ES's generation, unless one
                    # of them has died.
                    self.placing.close()
                    optuna.storages.fail_stale_trials(self.study)
                    time.sleep(POLL)
                    continue
                self.study.optimize(self.objective, n_trials=1, catch=tasks.TRIAL_FAILURES,
                                    callbacks=[self.after_trial], gc_after_trial=False)
            if self.failures >= FAILURES_IN_A_ROW:
                self.say("%d trials in a row failed, the last: %s; stopping"
                         % (self.failures, self.last_failure))
                return 1

    def trial_to_start(self, found):
        """Whether a trial waits to be played again (or the defaults), or CMA-ES's current
        generation takes another member."""
        return found.get(TrialState.WAITING, 0) > 0 or not self.study.sampler.current(
            self.study).full()

    def objective(self, trial):
        self.placing.close()
        trial.set_user_attr("worker", self.name)
        params = dict(self.defaults)
        for t in self.space:
            params[t["name"]] = studies.value(trial.suggest_float(t["name"], 0.0, 1.0), t)
        trial.set_user_attr("params", params)
        try:
            cost, details = self.task.evaluate(params, 0, self.env)
        except tasks.TRIAL_FAILURES as e:
            self.last_failure = str(e)
            self.say("trial %d failed: %s" % (trial.number, e))
            raise
        trial.set_user_attr("details", details)
        return cost

    def after_trial(self, study, trial):
        if trial.state == TrialState.FAIL:
            self.failures += 1
            studies.retry_callback()(study, trial)
        elif trial.state == TrialState.COMPLETE:
            self.failures = 0
            seconds = (trial.datetime_complete - trial.datetime_start).total_seconds()
            self.say("trial %d: cost %.6g in %.1f s" % (trial.number, trial.value, seconds))


def start_workers(options, argv):
    """Runs `jobs` workers side by side as processes of their own; the worst status."""
    rest = [a for a in argv if not a.startswith(("--jobs=", "--slot="))]
    processes = [subprocess.Popen([sys.executable, "-m", "optimize.worker", "--jobs=1",
                                   "--slot=%d" % (options.slot + k)] + rest)
                 for k in range(options.jobs)]
    return max(p.wait() for p in processes)


def work(options):
    storage = studies.open_storage(options.storage)
    study = studies.load(storage, options.study)
    attrs = study.user_attrs
    task_class = tasks.TASKS[attrs["task"]]
    storage = studies.open_storage(options.storage, heartbeat=task_class.heartbeat)
    study = studies.load(storage, options.study, sampler.of_study(attrs))
    task = task_class(attrs["space"], **attrs.get("options", {}))
    env = tasks.Environment(options.build, options.real, options.slot, options.work or os.path.join(
        ROOT, "build", "optimize", options.study, "trials"))
    return Worker(study, studies.generation_lock(options.storage, storage), task, env).run()


def interrupted(*_):
    raise KeyboardInterrupt


class Parser(argparse.ArgumentParser):
    def error(self, message):
        print("worker: %s (see --help)" % message, file=sys.stderr)
        sys.exit(2)


def main(argv):
    parser = Parser(description=__doc__.splitlines()[0])
    parser.add_argument("--storage", required=True, help="the study's SQLAlchemy URL")
    parser.add_argument("--study", required=True)
    parser.add_argument("--jobs", type=int, default=1)
    parser.add_argument("--slot", type=int, default=0)
    parser.add_argument("--real", help="the command that starts a server (default: "
                        + tasks.DEFAULT_SERVER + "/bin/rcssserver3d)")
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--work", help="where the trials' folders go (failed ones are kept)")
    options = parser.parse_args(argv)
    # Ended by SIGINT or SIGTERM, a worker marks its trial failed and stops its server.
    signal.signal(signal.SIGINT, interrupted)
    signal.signal(signal.SIGTERM, interrupted)
    if options.jobs < 1 or options.slot < 0:
        print("worker: --jobs takes a number of at least 1, --slot at least 0", file=sys.stderr)
        return 2
    try:
        if options.jobs > 1:
            return start_workers(options, argv)
        return work(options)
    except (studies.StudyError, tasks.TaskError) as e:
        print("worker %d: %s" % (options.slot, e), file=sys.stderr)
        return 1
    except (sqlalchemy.exc.SQLAlchemyError, optuna.exceptions.StorageInternalError) as e:
        print("worker %d: %s" % (options.slot, studies.explain(e, options.storage)),
              file=sys.stderr)
        return 1
    except KeyboardInterrupt:
        return 130


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

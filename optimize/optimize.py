"""Searches the player's tunables with CMA-ES on real simulation servers. Run through
scripts/optimize, which installs what it needs and builds the player first:

  scripts/optimize TASK [--trials=N] [--jobs=N] [--storage=URL] [--study=NAME] [--real=COMMAND]
                   [--out=DIR] [--tunables=NAME,...] [--from=PARAMS] [--sigma=S] [--build=DIR]
                   [--first-slot=K] [--sleep=S] [--noise=SD]
  scripts/optimize TASK --compare=PARAMS,... [--rounds=N] [--jobs=N] [--real=COMMAND] [--out=DIR]

TASK: walk, sprint, getup, getup-keys (-2, -4: robot types 2 and 4), goal, kick, or sphere (the
stand-in, no server; --sleep and --noise are its own).
Every task's cost is minimised. --trials is the study's total of finished trials: the same
command run again plays only what is missing. --compare plays the defaults and each params file
on the same fresh rounds, no search. See optimize/README.md.
"""

import argparse
import os
import signal
import subprocess
import sys
import time

import optuna
import sqlalchemy.exc
from optuna.trial import TrialState

from optimize import report, sampler, side_by_side, studies, tasks
from toolkit import real_server

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PROGRESS_EVERY = 10.0  # seconds between progress lines when the output is not a terminal
POLL = 0.5
STOP_WAIT = 30.0  # seconds the workers get to end their trials on Ctrl-C


def fail(message):
    print("optimize: " + message, file=sys.stderr)
    sys.exit(1)


def duration(seconds):
    if seconds < 10:
        return "%.1f s" % seconds
    if seconds < 90:
        return "%.0f s" % seconds
    if seconds < 5400:
        return "%.0f min" % (seconds / 60)
    return "%.1f h" % (seconds / 3600)


class Progress:
    """One line of how the search goes: rewritten in place on a terminal, else printed every
    PROGRESS_EVERY seconds."""

    def __init__(self, name):
        self.name, self.tty, self.shown, self.width = name, sys.stdout.isatty(), 0.0, 0

    def line(self, study, workers):
        found = studies.counts(study)
        done, running = found.get(TrialState.COMPLETE, 0), found.get(TrialState.RUNNING, 0)
        target = study.user_attrs["trials"]
        text = "%s: %d/%d trials done, %d running" % (self.name, done, target, running)
        if done:
            text += ", best %.4g" % study.best_value
            each = report.seconds_per_trial(study)
            left = max(0, target - done) * each / max(1, running, workers)
            text += ", %s a trial, about %s left" % (duration(each), duration(left))
        return text

    def show(self, study, workers, force=False):
        now = time.monotonic()
        if not self.tty and not force and now - self.shown < PROGRESS_EVERY:
            return
        self.shown = now
        text = self.line(study, workers)
        if self.tty:
            sys.stdout.write("\r" + text.ljust(self.width))
            self.width = len(text)
        else:
            sys.stdout.write(text + "\n")
        sys.stdout.flush()

    def say(self, text):
        """A line of its own above the progress line."""
        if self.tty and self.width:
            sys.stdout.write("\r" + " " * self.width + "\r")
            self.width = 0
        print(text, flush=True)

    def end(self):
        if self.tty and self.width:
            sys.stdout.write("\n")
            self.width = 0


class Workers:
    """The local worker processes, each with its log in the output folder."""

    def __init__(self, options):
        self.logs = os.path.join(options.out, "logs")
        os.makedirs(self.logs, exist_ok=True)
        self.processes = []
        for slot in range(options.jobs):
            command = [sys.executable, "-m", "optimize.worker", "--storage=" + options.storage,
                       "--study=" + options.study, "--slot=%d" % (options.first_slot + slot),
                       "--build=" + options.build,
                       "--work=" + os.path.join(options.out, "trials")]
            if options.real:
                command.append("--real=" + options.real)
            # In a session of their own: Ctrl-C reaches them once, from here; and they end
            # with this process.
            with open(self.log(slot), "w") as log:
                self.processes.append(subprocess.Popen(
                    command, stdout=log, stderr=subprocess.STDOUT, start_new_session=True,
                    preexec_fn=real_server.die_with_parent))
        self.reported = set()

    def log(self, slot):
        return os.path.join(self.logs, "worker-%d.log" % slot)

    def alive(self):
        return sum(p.poll() is None for p in self.processes)

    def endings(self):
        """Lines for the workers that ended badly since the last call."""
        lines = []
        for slot, p in enumerate(self.processes):
            if p.poll() is None or p.returncode == 0 or slot in self.reported:
                continue
            self.reported.add(slot)
            if p.returncode < 0:
                lines.append("worker %d was killed by signal %d: a trial it was playing will "
                             "be played again" % (slot, -p.returncode))
            else:
                lines.append("worker %d ended with status %d: %s" % (
                    slot, p.returncode, real_server.last_line(self.log(slot)) or "no output"))
        return lines

    def interrupt(self):
        for p in self.processes:
            if p.poll() is None:
                p.send_signal(signal.SIGINT)
        deadline = time.monotonic() + STOP_WAIT
        for p in self.processes:
            try:
                p.wait(max(0.1, deadline - time.monotonic()))
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()


def search(study, options):
    """Runs the local workers until they end, with the progress line."""
    progress = Progress(options.task)
    workers = Workers(options)
    try:
        while workers.alive():
            for line in workers.endings():
                progress.say(line)
            progress.show(study, workers.alive())
            time.sleep(POLL)
    except KeyboardInterrupt:
        progress.end()
        workers.interrupt()
        done = studies.counts(study).get(TrialState.COMPLETE, 0)
        print("optimize: interrupted; the %d finished trials are kept in the study: the same "
              "command goes on from there" % done, file=sys.stderr)
        sys.exit(130)
    for line in workers.endings():
        progress.say(line)
    progress.show(study, 0, force=True)
    progress.end()


class Parser(argparse.ArgumentParser):
    def error(self, message):
        fail(message + " (see --help)")


def parse(argv):
    parser = Parser(description=__doc__.splitlines()[0])
    parser.add_argument("task", choices=sorted(tasks.TASKS))
    parser.add_argument("--trials", type=int, default=50,
                        help="the study's total of finished trials (default 50)")
    parser.add_argument("--jobs", type=int, default=max(1, (os.cpu_count() or 2) // 2),
                        help="workers side by side (default one per two cores)")
    parser.add_argument("--storage", help="SQLAlchemy URL (default sqlite:///build/optimize/"
                        "STUDY.db)")
    parser.add_argument("--study", help="the study's name (default TASK)")
    parser.add_argument("--real", help="the command that starts a server; it is given "
                        "--agent-port=N --monitor-port=M --sync (default "
                        + tasks.DEFAULT_SERVER + "/bin/rcssserver3d)")
    parser.add_argument("--out", help="the results' folder (default build/optimize/STUDY/)")
    parser.add_argument("--tunables", default="",
                        help="search only these (two at least), comma-separated")
    parser.add_argument("--from", dest="start", help="a params file the search starts from (and "
                        "is compared with) instead of the defaults; fixed when the study is made")
    parser.add_argument("--sigma", type=float, help="CMA-ES's first step, a share of every "
                        "range (default a sixth); fixed when the study is made")
    parser.add_argument("--build", default=os.path.join(ROOT, "build"),
                        help="the player's build folder")
    parser.add_argument("--first-slot", type=int, default=0,
                        help="the first worker's slot: its ports (default 0: %d and %d; each "
                        "slot two higher)" % (tasks.FIRST_PORT, tasks.FIRST_PORT + 1))
    parser.add_argument("--compare", help="no search: the defaults and these params files "
                        "(comma-separated) played side by side on the same fresh rounds")
    parser.add_argument("--rounds", type=int, default=12,
                        help="--compare: the rounds each entrant plays (default 12)")
    parser.add_argument("--sleep", type=float, help="sphere: wall seconds a trial takes")
    parser.add_argument("--noise", type=float, help="sphere: the cost's noise, a standard "
                        "deviation")
    options = parser.parse_args(argv)
    if options.sigma is not None and not 0 < options.sigma <= 1:
        parser.error("--sigma takes a share of the range, above 0 and at most 1")
    if options.trials < 1 or options.jobs < 1 or options.rounds < 1:
        fail("--trials, --jobs and --rounds take a number of at least 1")
    if options.first_slot < 0:
        fail("--first-slot takes a number of at least 0")
    stand_in = {k: v for k, v in (("sleep", options.sleep), ("noise", options.noise))
                if v is not None}
    if stand_in and options.task != "sphere":
        fail("--sleep and --noise are the stand-in's (sphere)")
    if any(v < 0 for v in stand_in.values()):
        fail("--sleep and --noise take a number of at least 0")
    options.stand_in = stand_in
    options.study = options.study or options.task
    options.storage = options.storage or studies.default_storage(options.study)
    folder = "compare-" + options.task if options.compare else options.study
    options.out = os.path.abspath(options.out or os.path.join(ROOT, "build", "optimize", folder))
    options.build = os.path.abspath(options.build)
    if options.real:
        # The workers may start servers from another folder: a program given by its path is
        # made absolute.
        program, _, rest = options.real.partition(" ")
        if "/" in program:
            options.real = os.path.abspath(program) + (" " + rest if rest else "")
    return options


def run(options):
    env = tasks.Environment(options.build, options.real, 0, os.path.join(options.out, "trials"))
    task_class = tasks.TASKS[options.task]
    table = task_class.read_table(env)
    if options.compare:
        side_by_side.run(options, task_class, table)
        return
    if options.start:
        table = studies.start_from(table, options.start)
    space = studies.searchable(table, [n for n in options.tunables.split(",") if n])
    storage = studies.open_storage(options.storage)
    studies.generation_lock(options.storage, storage)  # refuses a storage without one
    study = studies.prepare(storage, options.study, options.task, table, space,
                            options.stand_in, options.trials,
                            sampler.population(len(space), options.jobs), options.sigma)
    done = studies.counts(study).get(TrialState.COMPLETE, 0)
    if done < options.trials:
        print("%s: %d of %d trials to play, %d worker%s; study %s in %s" % (
            options.task, options.trials - done, options.trials, options.jobs,
            "s" if options.jobs > 1 else "", options.study, studies.shown(options.storage)),
            flush=True)
        search(study, options)
    else:
        print("%s: the study %s has its %d trials already" % (options.task, options.study, done),
              flush=True)
    done = studies.counts(study).get(TrialState.COMPLETE, 0)
    if done < options.trials:
        fail("only %d of %d trials finished: see the workers' logs in %s" % (
            done, options.trials, os.path.join(options.out, "logs")))
    task = task_class(space, **options.stand_in)
    reevaluation = report.reevaluate(study, task, lambda k: tasks.Environment(
        options.build, options.real, options.first_slot + k, os.path.join(options.out, "trials")))
    summary = report.write(study, task, options.out, reevaluation, options.storage)
    print(report.last_line(summary, options.out), flush=True)


def interrupted(*_):
    raise KeyboardInterrupt


def main(argv):
    options = parse(argv)
    # SIGINT and SIGTERM end the search as Ctrl-C does (also when started in the background,
    # which ignores SIGINT): the workers end their trials first.
    signal.signal(signal.SIGINT, interrupted)
    signal.signal(signal.SIGTERM, interrupted)
    try:
        run(options)
    except (studies.StudyError, tasks.TaskError) as e:
        fail(str(e))
    except (sqlalchemy.exc.SQLAlchemyError, optuna.exceptions.StorageInternalError) as e:
        fail(studies.explain(e, options.storage))
    except KeyboardInterrupt:
        print("optimize: interrupted", file=sys.stderr)
        sys.exit(130)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

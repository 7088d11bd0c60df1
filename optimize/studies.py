"""The study's storage and the records every worker reads from it.

A study holds, besides its trials, user attributes: the task, the searched tunables ("space":
name, default, min, max, integer), the defaults of every tunable ("defaults"), CMA-ES's first
step ("sigma") and population ("popsize"), the task's options and the total of finished trials
asked for ("trials"). Workers read them, so that one
started on another machine needs only the storage and the study's name.

The sampler sees each tunable as its share of its range, 0 at the minimum and 1 at the maximum:
CMA-ES takes one step size for all of them, and the ranges go from centimetres to tens of steps.
"""

import contextlib
import fcntl
import json
import os
import warnings

import optuna
import sqlalchemy.engine
import sqlalchemy.event
import sqlalchemy.exc
import sqlalchemy.sql
from optuna.storages import RDBStorage, RetryFailedTrialCallback
from optuna.trial import TrialState

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# Seconds a connection to an SQLite study waits for another process's lock.
SQLITE_TIMEOUT = float(os.environ.get("VANDREL_SQLITE_TIMEOUT", "30"))
MAX_RETRIES = 2  # a failed trial is played again this many times with the same parameters

optuna.logging.set_verbosity(optuna.logging.ERROR)
warnings.filterwarnings("ignore", category=optuna.exceptions.ExperimentalWarning)


class StudyError(Exception):
    """A storage or study that cannot be used; the message is one line."""


def default_storage(study):
    return "sqlite:///" + os.path.join(ROOT, "build", "optimize", study + ".db")


def shown(url):
    """The storage URL without its password."""
    try:
        return sqlalchemy.engine.make_url(url).render_as_string(hide_password=True)
    except sqlalchemy.exc.ArgumentError:
        return url


def sqlite_file(url):
    """The file of an SQLite URL, None for another database."""
    parsed = sqlalchemy.engine.make_url(url)
    return parsed.database if parsed.drivername.startswith("sqlite") else None


def explain(error, url):
    """One line for what went wrong with the storage at `url`."""
    cause = error
    while isinstance(cause, optuna.exceptions.StorageInternalError) and cause.__cause__:
        cause = cause.__cause__
    if isinstance(cause, ModuleNotFoundError):
        return "the storage %s needs the Python module %s (Debian: python3-%s)" % (
            shown(url), cause.name, cause.name)
    text = str(getattr(cause, "orig", None) or cause).strip().splitlines()
    text = text[0] if text else type(cause).__name__
    file = sqlite_file(url)
    if file and "file is not a database" in text:
        return "%s is not an SQLite database: move it away, or name another study (--study)" % file
    if file and "locked" in text:
        return "%s is locked by another program (waited %.0f s): end that one, then try again" % (
            file, SQLITE_TIMEOUT)
    return "the study storage %s: %s" % (shown(url), text)


def open_storage(url, heartbeat=None):
    """The storage; given heartbeat = (interval, grace) seconds, a trial whose worker has given
    no sign of life for `grace` seconds is failed by the next worker to start one, and played
    again."""
    engine_kwargs = {}
    file = sqlite_file(url)
    if file:
        os.makedirs(os.path.dirname(os.path.abspath(file)), exist_ok=True)
        engine_kwargs = {"connect_args": {"timeout": SQLITE_TIMEOUT}}
    interval, grace = heartbeat or (None, None)
    try:
        storage = RDBStorage(url, engine_kwargs=engine_kwargs, heartbeat_interval=interval,
                             grace_period=grace,
                             failed_trial_callback=retry_callback() if heartbeat else None)
    except (sqlalchemy.exc.SQLAlchemyError, optuna.exceptions.StorageInternalError,
            ModuleNotFoundError) as e:
        raise StudyError(explain(e, url))
    if file:
        lock_at_begin(storage.engine)
    return storage


def lock_at_begin(engine):
    """Python's sqlite3 begins a transaction only at its first write, after the reads that
    decide it: two workers could both take the same waiting trial. Here every transaction takes
    the database's write lock as it begins, so that one worker's read and write come before the
    other's."""
    @sqlalchemy.event.listens_for(engine, "connect")
    def no_implicit_begin(connection, _):
        connection.isolation_level = None

    @sqlalchemy.event.listens_for(engine, "begin")
    def begin_immediate(connection):
        connection.exec_driver_sql("BEGIN IMMEDIATE")

    engine.dispose()  # the connections made so far lack the first listener


def generation_lock(url, storage):
    """lock(study): a context in which one worker at a time, across processes and machines,
    places a trial in a CMA-ES generation. SQLite: a file lock on STUDY.db.lock beside the
    database (all its workers share the machine); PostgreSQL: an advisory lock, which the server
    lets go when a worker's connection ends."""
    file = sqlite_file(url)
    if file:
        return lambda study: file_lock(file + ".lock")
    if storage.engine.dialect.name == "postgresql":
        return lambda study: advisory_lock(storage.engine, study._study_id)
    raise StudyError("the storage %s gives the workers no lock to share CMA-ES's generations "
                     "by: use SQLite or PostgreSQL" % shown(url))


@contextlib.contextmanager
def file_lock(path):
    with open(path, "a") as f:
        fcntl.flock(f, fcntl.LOCK_EX)
        yield  # closed, the file is let go


ADVISORY_LOCKS = 0x76616e64  # the first of an advisory lock's two keys, the study id the second


@contextlib.contextmanager
def advisory_lock(engine, study_id):
    with engine.connect() as connection:
        keys = {"kind": ADVISORY_LOCKS, "study": study_id}
        connection.execute(sqlalchemy.sql.text("SELECT pg_advisory_lock(:kind, :study)"), keys)
        try:
            yield
        finally:
            connection.execute(sqlalchemy.sql.text("SELECT pg_advisory_unlock(:kind, :study)"),
                               keys)


def retry_callback():
    return RetryFailedTrialCallback(max_retry=MAX_RETRIES)


def share(value, tunable):
    """A tunable's value as its share of its range, 0 to 1."""
    fraction = (value - tunable["min"]) / (tunable["max"] - tunable["min"])
    return min(1.0, max(0.0, fraction))


def value(fraction, tunable):
    """The value at a share of a tunable's range, whole for an integer, inside the range."""
    v = tunable["min"] + fraction * (tunable["max"] - tunable["min"])
    v = int(round(v)) if tunable["integer"] else round(v, 9)
    return min(tunable["max"], max(tunable["min"], v))


def start_from(table, path, what="the start"):
    """`table` with the values of the params file at `path` as its defaults, so that a search
    goes on from another's result: it starts there, and is compared with it. Refused in one
    line naming the file (and the key): unreadable, not a JSON object, a name the table lacks,
    a value that is not a number or lies outside the tunable's range."""
    try:
        with open(path) as f:
            values = json.load(f)
    except OSError as e:
        raise StudyError("cannot read %s %s: %s" % (what, path, e.strerror))
    except ValueError as e:
        raise StudyError("%s %s is not JSON: %s" % (what, path, e))
    if not isinstance(values, dict):
        raise StudyError("%s %s is not a JSON object of name: number" % (what, path))
    by_name = {t["name"]: dict(t) for t in table}
    for name, value in values.items():
        t = by_name.get(name)
        if t is None:
            raise StudyError("%s %s: no tunable %s" % (what, path, name))
        if (isinstance(value, bool) or not isinstance(value, (int, float))
                or not t["min"] <= value <= t["max"]):
            raise StudyError("%s %s: %s is %r, not a number from %g to %g"
                             % (what, path, name, value, t["min"], t["max"]))
        t["default"] = value
    return [by_name[t["name"]] for t in table]


def searchable(table, names):
    """The tunables of `table` to search: those named (all without names), less those with
    nothing to choose (min = max)."""
    known = {t["name"] for t in table}
    unknown = [n for n in names if n not in known]
    if unknown:
        raise StudyError("no tunable %s (there are: %s)" % (", ".join(unknown),
                                                           ", ".join(sorted(known))))
    space = [t for t in table if (not names or t["name"] in names) and t["max"] > t["min"]]
    if len(space) < 2:
        raise StudyError("CMA-ES needs two tunables or more to search; %s leaves %d with a "
                         "range to search" % ("--tunables" if names else "the table", len(space)))
    return space


def by_name(tunables):
    """The tunables in the order of their names: a table may list its rows in any order, while
    a study keeps its own dimension order."""
    return sorted(tunables, key=lambda t: t["name"])


def prepare(storage, name, task, table, space, options, trials, popsize, sigma=None):
    """Creates the study (its first trial the defaults, CMA-ES's population `popsize` and first
    step `sigma`, None for the sampler's own) or loads it, checking that it is the same search;
    sets its total of trials."""
    study = optuna.create_study(storage=storage, study_name=name, direction="minimize",
                                load_if_exists=True)
    attrs = study.user_attrs
    if "task" not in attrs:
        study.set_user_attr("space", space)
        study.set_user_attr("sigma", sigma)
        study.set_user_attr("popsize", popsize)
        study.set_user_attr("defaults", {t["name"]: t["default"] for t in table})
        study.enqueue_trial({t["name"]: share(t["default"], t) for t in space})
        study.set_user_attr("task", task)
    elif attrs["task"] != task:
        raise StudyError("the study %s searches for the task %s, not %s: name another study "
                         "(--study)" % (name, attrs["task"], task))
    elif by_name(attrs["space"]) != by_name(space):
        raise StudyError("the study %s searches other tunables, ranges or a start other than %s "
                         "now has: name another study (--study)" % (name, task))
    study.set_user_attr("options", options)
    study.set_user_attr("trials", trials)
    return study


def load(storage, name, sampler=None):
    try:
        study = optuna.load_study(study_name=name, storage=storage, sampler=sampler)
    except KeyError:
        raise StudyError("no study %s in the storage: start it with scripts/optimize" % name)
    if "task" not in study.user_attrs:
        raise StudyError("the study %s was not made by scripts/optimize" % name)
    return study


def counts(study):
    """Trials by state: {TrialState: n}."""
    found = {}
    for t in study.get_trials(deepcopy=False):
        found[t.state] = found.get(t.state, 0) + 1
    return found


def defaults_trial(study):
    """The first finished trial of the default parameters (enqueued first), or None."""
    return next((t for t in study.get_trials(deepcopy=False, states=(TrialState.COMPLETE,))
                 if "fixed_params" in t.system_attrs), None)

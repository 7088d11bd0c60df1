"""What a finished search leaves in its folder: best.json, summary.json and the pictures, and the
figures for them (the best re-evaluated on fresh rounds, time per trial, trials per hour)."""

import concurrent.futures
import os
import statistics

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import optuna  # noqa: E402
from optuna.trial import TrialState  # noqa: E402

from optimize import sampler, studies, tasks  # noqa: E402

REEVALUATIONS = 4  # rounds 1 to 4: courses, headings or spots no trial has played


def finished(study):
    return study.get_trials(deepcopy=False, states=(TrialState.COMPLETE,))


def seconds_per_trial(study):
    """Mean wall seconds of a finished trial, None before the first."""
    done = finished(study)
    if not done:
        return None
    return statistics.fmean((t.datetime_complete - t.datetime_start).total_seconds()
                            for t in done)


def trials_per_hour(study):
    """Finished trials per hour of the time in which any trial was running (the gaps between
    runs of the search left out)."""
    spans = sorted((t.datetime_start, t.datetime_complete) for t in study.get_trials(
        deepcopy=False, states=(TrialState.COMPLETE, TrialState.FAIL, TrialState.PRUNED))
        if t.datetime_start and t.datetime_complete)
    busy, end = 0.0, None
    for start, stop in spans:
        if end is None or start > end:
            busy += (stop - start).total_seconds()
            end = stop
        elif stop > end:
            busy += (stop - end).total_seconds()
            end = stop
    count = len(finished(study))
    return round(count * 3600.0 / busy, 1) if busy > 0 else None


def mean_params(study):
    """The player's values at the centre of CMA-ES's current generation: the defaults, with
    the searched tunables where the search has moved them."""
    generation = sampler.of_study(study.user_attrs).current(study)
    params = dict(study.user_attrs["defaults"])
    for share, t in zip(generation.mean(), study.user_attrs["space"]):
        params[t["name"]] = studies.value(share, t)
    return params


def reevaluate(study, task, make_env):
    """The best trial's parameters, the defaults and CMA-ES's mean, each played on
    REEVALUATIONS fresh rounds, all at once (make_env(k) gives the k-th its slot): the best of
    many noisy trials is partly luck, so only they side by side on rounds no trial has played
    say whether it is better. Kept in the study, so that a run with the same best and mean
    reuses them."""
    best, mean = study.best_trial, mean_params(study)
    kept = study.user_attrs.get("reevaluation")
    if kept and kept["trial"] == best.number and kept.get("mean_params") == mean:
        return kept
    rounds = list(range(1, REEVALUATIONS + 1))
    plays = [(params, r)
             for params in (best.user_attrs["params"], study.user_attrs["defaults"], mean)
             for r in rounds]

    def play(k):
        params, round_ = plays[k]
        try:
            return task.evaluate(params, round_, make_env(k))[0]
        except tasks.TRIAL_FAILURES as e:
            print("re-evaluation on round %d failed: %s" % (round_, e), flush=True)
            return None

    with concurrent.futures.ThreadPoolExecutor(len(plays)) as pool:
        values = list(pool.map(play, range(len(plays))))
    n = len(rounds)
    kept = {"trial": best.number, "rounds": rounds, "values": values[:n],
            "defaults": values[n:2 * n], "mean_params": mean, "mean": values[2 * n:]}
    study.set_user_attr("reevaluation", kept)
    return kept


def spread(values):
    got = [v for v in values if v is not None]
    if not got:
        return {"mean": None, "stdev": None, "min": None, "max": None}
    return {"mean": statistics.fmean(got), "stdev": statistics.stdev(got) if len(got) > 1 else 0.0,
            "min": min(got), "max": max(got)}


def pictures(study, out):
    """history.svg and importance.svg; a picture that cannot be drawn is None, with a line why."""
    plots = optuna.visualization.matplotlib
    files = {}
    for name, draw, needs in (("history", plots.plot_optimization_history, 1),
                              ("importance", plots.plot_param_importances, 2)):
        why = picture_problem(study, needs)
        if why is None:
            try:
                axes = draw(study)
                axes.figure.set_size_inches(9, 5)
                axes.figure.savefig(os.path.join(out, name + ".svg"), bbox_inches="tight")
            except ImportError:
                why = "scikit-learn is missing (Debian: python3-sklearn)"
            except (ValueError, RuntimeError, ZeroDivisionError) as e:
                why = (str(e).strip().splitlines() or [type(e).__name__])[0]
            finally:
                plt.close("all")
        if why is None:
            files[name] = name + ".svg"
        else:
            print("no %s picture: %s" % (name, why), flush=True)
            files[name] = None
    return files


def picture_problem(study, needs):
    done = finished(study)
    if len(done) < needs:
        return "it needs %d finished trials, the study has %d" % (needs, len(done))
    if needs > 1 and len({tuple(sorted(t.params.items())) for t in done}) < 2:
        return "every finished trial has the same parameters"
    return None


def write(study, task, out, reevaluation, storage):
    """Writes best.json and mean.json (and what the task needs beside them: the motions of a
    getup or kick search), the pictures and summary.json; returns the summary."""
    os.makedirs(out, exist_ok=True)
    best = study.best_trial
    params = best.user_attrs["params"]
    tasks.write_json(os.path.join(out, "best.json"), params)
    tasks.write_json(os.path.join(out, "mean.json"), reevaluation["mean_params"])
    files = {"params": "best.json", "mean": "mean.json"}
    files.update(task.write_outputs(params, out))
    files.update(pictures(study, out))
    found = studies.counts(study)
    defaults = studies.defaults_trial(study)
    cma = sampler.of_study(study.user_attrs)
    summary = {
        "task": task.name,
        "study": study.study_name,
        "storage": studies.shown(storage),
        "direction": "minimize",
        "cost": task.about,
        "trials": {"target": study.user_attrs["trials"],
                   "complete": found.get(TrialState.COMPLETE, 0),
                   "failed": found.get(TrialState.FAIL, 0),
                   "pruned": found.get(TrialState.PRUNED, 0)},
        "searched": [t["name"] for t in study.user_attrs["space"]],
        "cma_es": {"popsize": cma.popsize,
                   "steps": [round(step, 6) for step in cma.current(study).steps],
                   "mean": reevaluation["mean_params"]},
        "best": {"trial": best.number, "value": best.value, "params": params,
                 "details": best.user_attrs.get("details", {})},
        "defaults": None if defaults is None else {"trial": defaults.number,
                                                   "value": defaults.value},
        "best_reevaluated": dict({k: reevaluation[k] for k in ("trial", "rounds", "values")},
                                 **spread(reevaluation["values"])),
        "defaults_reevaluated": dict(values=reevaluation["defaults"],
                                     **spread(reevaluation["defaults"])),
        "mean_reevaluated": dict(values=reevaluation["mean"], **spread(reevaluation["mean"])),
        "seconds_per_trial": seconds_per_trial(study),
        "trials_per_hour": trials_per_hour(study),
        "files": files,
    }
    tasks.write_json(os.path.join(out, "summary.json"), summary)
    return summary


def last_line(summary, out):
    """The search in one line."""
    r, best = summary["best_reevaluated"], summary["best"]
    line = "%s: best cost %.4g at trial %d" % (summary["task"], best["value"], best["trial"])
    if summary["defaults"]:
        line += " (the defaults: %.4g)" % summary["defaults"]["value"]
    line += " of %d finished" % summary["trials"]["complete"]
    if r["mean"] is not None:
        line += "; re-evaluated on %d fresh rounds: mean %.4g, sd %.2g, %.4g to %.4g" % (
            sum(v is not None for v in r["values"]), r["mean"], r["stdev"], r["min"], r["max"])
    for name, key in (("the defaults", "defaults_reevaluated"),
                      ("CMA-ES's mean", "mean_reevaluated")):
        d = summary[key]
        if d["mean"] is not None:
            line += "; %s on the same rounds: mean %.4g, sd %.2g" % (name, d["mean"], d["stdev"])
    if summary["trials_per_hour"]:
        line += "; %.0f trials per hour" % summary["trials_per_hour"]
    return line + "; results in %s/" % out.rstrip("/")

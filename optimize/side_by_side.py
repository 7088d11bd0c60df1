"""Params files played side by side on the same fresh rounds of a task, with the defaults: the
judge of what a search found. Each round's luck (its spots, courses or headings) is shared by
every entrant, so the entrants are compared round by round (Wilcoxon signed-rank on the paired
costs) rather than by their means alone."""

import concurrent.futures
import json
import os
import statistics

from optimize import report, studies, tasks
from toolkit.stats import signed_rank_p

FIRST_ROUND = report.REEVALUATIONS + 1  # after the rounds a search's re-evaluation plays


def entrants(table, paths):
    """[(name, params)]: the defaults first, then each file's values over the defaults; a bad
    file is refused in one line (studies.start_from)."""
    found = [("defaults", {t["name"]: t["default"] for t in table})]
    names = [os.path.basename(p) for p in paths]
    for path, name in zip(paths, names):
        values = studies.start_from(table, path, "the params file")
        found.append((path if names.count(name) > 1 else name,
                      {t["name"]: t["default"] for t in values}))
    return found


def play(task, players, rounds, make_env, jobs):
    """{name: {round: (cost, details) or None}}, every entrant on every round, `jobs` at once;
    a play that fails is reported in one line and left out of the figures."""
    plays = [(name, params, r) for name, params in players for r in rounds]

    def one(k):
        name, params, round_ = plays[k]
        try:
            return task.evaluate(params, round_, make_env(k))
        except tasks.TRIAL_FAILURES as e:
            print("compare: %s on round %d failed: %s" % (name, round_, e), flush=True)
            return None

    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        results = list(pool.map(one, range(len(plays))))
    played = {name: {} for name, _ in players}
    for (name, _, round_), result in zip(plays, results):
        played[name][round_] = result
    return played


def paired_p(base, other):
    """Wilcoxon signed-rank p of the paired costs on the rounds both played; None with fewer
    than two such rounds, 1 when every pair is equal."""
    pairs = [(base[r][0], other[r][0]) for r in base if base[r] and other.get(r)]
    if len(pairs) < 2:
        return None
    return signed_rank_p([b - o for b, o in pairs])


def summary(task, played):
    """Per entrant: the costs by round, their mean and spread, the task's own tally of the
    details, and against the defaults the mean paired difference and its p."""
    base = played["defaults"]
    rows = {}
    for name, by_round in played.items():
        got = {r: v for r, v in by_round.items() if v}
        costs = [cost for cost, _ in got.values()]
        row = {"costs": {str(r): cost for r, (cost, _) in got.items()},
               "failed": len(by_round) - len(got),
               "tally": task.tally([details for _, details in got.values()])}
        row.update(report.spread(costs))
        if name != "defaults":
            common = [r for r in got if base.get(r)]
            row["minus_defaults"] = (statistics.fmean(got[r][0] - base[r][0] for r in common)
                                     if common else None)
            row["p"] = paired_p(base, by_round)
        rows[name] = row
    return rows


def lines(rows, rounds):
    yield "%d rounds (%d to %d), the same for every entrant; cost is minimised" % (
        len(rounds), rounds[0], rounds[-1])
    for name, row in rows.items():
        text = "  %-24s cost %s" % (name, "none played" if row["mean"] is None else
                                    "%.4g ± %.2g" % (row["mean"], row["stdev"]))
        if row.get("minus_defaults") is not None:
            text += ", %+.3g against the defaults" % row["minus_defaults"]
            if row["p"] is not None:
                text += " (paired p = %.3g)" % row["p"]
        if row["tally"]:
            text += "; " + row["tally"]
        if row["failed"]:
            text += "; %d failed" % row["failed"]
        yield text


def run(options, task_class, table):
    task = task_class(table, **options.stand_in)
    players = entrants(table, [p for p in options.compare.split(",") if p])
    rounds = list(range(FIRST_ROUND, FIRST_ROUND + options.rounds))
    work = os.path.join(options.out, "trials")
    played = play(task, players, rounds, lambda k: tasks.Environment(
        options.build, options.real, options.first_slot + k, work), options.jobs)
    rows = summary(task, played)
    os.makedirs(options.out, exist_ok=True)
    path = os.path.join(options.out, "compare.json")
    with open(path, "w") as f:
        json.dump({"task": task.name, "rounds": rounds, "entrants": rows}, f, indent=1)
        f.write("\n")
    for line in lines(rows, rounds):
        print(line, flush=True)
    print("results in " + path, flush=True)

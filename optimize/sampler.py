"""CMA-ES shared by the workers of one study, on this machine and others.

Its state is never stored: every worker replays it from the study's trials, telling CMA-ES
(python3-cmaes) each generation's members in the order of their numbers. A worker makes a trial
only while it holds the study's lock (studies.generation_lock), having seen that the current
generation has fewer than `popsize` members running or finished; the trial becomes a member
there. A generation is told once all `popsize` of them have finished. So every worker, whenever it looks, sees the same
generations told the same way and draws around the same mean.

Trials that CMA-ES did not draw are played but never told: the enqueued defaults, and a failed
trial played again (its place in its generation goes to a new member). Nor is a member that
failed.
"""

import math
import zlib

import cmaes
import numpy as np
import optuna
from optuna.distributions import FloatDistribution
from optuna.trial import TrialState

from optimize import studies

GENERATION = "cmaes_generation"  # a member's trial system attribute: its generation
FIRST_STEP = 1 / 6  # of every range, Optuna's CmaEsSampler's too


def population(dimensions, jobs):
    """CMA-ES's own population for `dimensions`, rounded up to a multiple of `jobs`: where the
    trials take about as long, the workers fill a generation in whole rounds, none of them idle
    while the others play its last trials."""
    own = cmaes.CMA(mean=np.zeros(dimensions), sigma=1.0).population_size
    return math.ceil(own / jobs) * jobs


class Generation:
    """The CMA-ES replayed up to the first generation not told: `number`, the optimizer that
    draws it, its members running or finished, and the step size of each generation so far."""

    def __init__(self, number, optimizer, members, steps):
        self.number, self.optimizer, self.members, self.steps = number, optimizer, members, steps

    def full(self):
        return self.members >= self.optimizer.population_size

    def mean(self):
        """The centre this generation is drawn around, each tunable as its share of its range:
        after many noisy trials a better guess than the luckiest of them."""
        return [float(x) for x in self.optimizer._mean]  # cmaes keeps it to itself, as its step


def of_study(attrs):
    """The sampler of a study made by scripts/optimize, from its user attributes."""
    space = attrs["space"]
    return SharedCmaEs(space, attrs.get("sigma"), attrs.get("popsize") or population(len(space), 1))


class SharedCmaEs(optuna.samplers.BaseSampler):
    """The sampler; `space` the study's searched tunables, each seen as its share of its range
    (0 to 1). It samples only for a worker that holds the study's lock."""

    def __init__(self, space, sigma, popsize):
        self.names = [t["name"] for t in space]
        self.start = np.array([studies.share(t["default"], t) for t in space])
        self.sigma, self.popsize = sigma or FIRST_STEP, popsize

    def infer_relative_search_space(self, study, trial):
        # Fixed, in the study's order: never read from the trials, whose parameters the
        # storage returns in an order of its own.
        return {name: FloatDistribution(0.0, 1.0) for name in self.names}

    def sample_relative(self, study, trial, search_space):
        if trial.params or "fixed_params" in trial.system_attrs:
            return {}  # enqueued (the defaults) or played again: its values are given
        generation = self.current(study)
        if generation.full():
            raise RuntimeError("the CMA-ES generation %d is full: a worker makes a trial only "
                               "under the study's lock, once it has seen a place free"
                               % generation.number)
        study._storage.set_trial_system_attr(trial._trial_id, GENERATION, generation.number)
        optimizer = generation.optimizer
        # A draw of its own for each trial, seeded by its number; another study, other seeds.
        optimizer.reseed_rng(zlib.crc32(study.study_name.encode()) + trial.number)
        return dict(zip(self.names, (float(x) for x in optimizer.ask())))

    def sample_independent(self, study, trial, param_name, param_distribution):
        raise RuntimeError("CMA-ES draws all of a trial's tunables at once, never %s alone"
                           % param_name)

    def current(self, study):
        """The first generation not told, CMA-ES told every one before it in order."""
        members = {}
        for t in study.get_trials(deepcopy=False):
            # A trial played again carries its failed first's attributes, but is no member.
            if (GENERATION in t.system_attrs and "failed_trial" not in t.system_attrs
                    and t.state in (TrialState.RUNNING, TrialState.COMPLETE)):
                members.setdefault(t.system_attrs[GENERATION], []).append(t)
        # A draw outside the ranges is drawn again, 10 times a dimension at most, then clipped,
        # as Optuna's CmaEsSampler has it.
        optimizer = cmaes.CMA(mean=self.start.copy(), sigma=self.sigma,
                              bounds=np.array([[0.0, 1.0]] * len(self.names)),
                              n_max_resampling=10 * len(self.names), population_size=self.popsize)
        steps = [optimizer._sigma]  # cmaes keeps its step to itself; read for the report
        while True:
            batch = members.get(optimizer.generation, [])
            finished = [t for t in batch if t.state == TrialState.COMPLETE]
            if len(finished) < self.popsize:
                return Generation(optimizer.generation, optimizer, len(batch), steps)
            optimizer.tell([(np.array([t.params[n] for n in self.names]), t.value)
                            for t in sorted(finished, key=lambda t: t.number)])
            steps.append(optimizer._sigma)

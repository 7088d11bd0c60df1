"""CMA-ES shared by four workers on one SQLite study, on the stand-in: on a flat cost its step
stays near the first, every generation told from exactly its population; on the bowl the search
closes in on the bottom."""

import collections
import concurrent.futures
import json
import os
import statistics
import tempfile
import unittest

import support

support.require_optuna()
from optimize import sampler  # noqa: E402
from optuna.trial import TrialState  # noqa: E402

JOBS = 4
POPSIZE = sampler.population(len(support.TABLE), JOBS)
SEARCHES = {
    # A noise far above the bowl's depth: the ranking is chance, so CMA-ES has no reason to
    # take longer steps; workers that draw around differing means make it take them.
    "flat": (4 * POPSIZE + 1, "--noise=100", "--sigma=0.05"),
    "bowl": (41,),
}


class SharedGenerations(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        """Both searches at once, each on a study of its own."""
        cls.tmp = tempfile.TemporaryDirectory()
        cls.build = support.stub_player(cls.tmp.name)
        with concurrent.futures.ThreadPoolExecutor(len(SEARCHES)) as pool:
            cls.done = dict(zip(SEARCHES, pool.map(cls.search, SEARCHES)))

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    @classmethod
    def storage(cls, name):
        return "sqlite:///" + os.path.join(cls.tmp.name, name + ".db")

    @classmethod
    def search(cls, name):
        trials, *options = SEARCHES[name]
        out = os.path.join(cls.tmp.name, name)
        done = support.optimize("sphere", "--trials=%d" % trials, "--jobs=%d" % JOBS,
                                "--sleep=0.02", "--study=" + name, "--storage=" + cls.storage(name),
                                "--out=" + out, "--build=" + cls.build, *options)
        if done.returncode != 0:
            return None, done.stdout + done.stderr
        with open(os.path.join(out, "summary.json")) as f:
            return json.load(f), ""

    def summary(self, name):
        summary, output = self.done[name]
        self.assertIsNotNone(summary, output)
        return summary

    def generations(self, name):
        """The finished members' costs by generation; None: the finished trials that are none."""
        trials = support.study_of(self.storage(name), name).get_trials(
            deepcopy=False, states=(TrialState.COMPLETE,))
        costs = collections.defaultdict(list)
        for t in trials:
            # A trial played again (a heartbeat missed on a busy machine) is none.
            member = "failed_trial" not in t.system_attrs
            costs[t.system_attrs.get(sampler.GENERATION) if member else None].append(t.value)
        return costs

    def test_on_a_flat_cost_the_step_stays_near_the_first(self):
        summary = self.summary("flat")
        steps = summary["cma_es"]["steps"]
        self.assertEqual(summary["cma_es"]["popsize"], POPSIZE)
        self.assertGreaterEqual(len(steps), 4, "generations told, and the one drawn last")
        # Sharing the generations, four workers kept it within 0.038 to 0.063 here; drawing
        # around differing means, they took it past 0.5 within three generations.
        self.assertLess(max(steps), 0.1, steps)
        self.assertGreater(min(steps), 0.025, steps)

        generations = self.generations("flat")
        self.assertGreaterEqual(len(generations.pop(None)), 1, "the defaults, no member")
        told = len(steps) - 1
        self.assertEqual([len(generations[g]) for g in range(told)], [POPSIZE] * told)
        self.assertLessEqual(max(map(len, generations.values())), POPSIZE)
        # Workers that raced for a generation's last place ended the loser's trial unplayed.
        self.assertEqual(summary["trials"]["pruned"], 0)

    def test_on_the_bowl_the_search_closes_in_on_the_bottom(self):
        summary = self.summary("bowl")
        self.assertGreater(summary["defaults"]["value"], 0.4)
        # One worker's best of 41 is 0.027.
        self.assertLess(summary["best"]["value"], 0.05, summary["cma_es"]["steps"])
        # Draws that stay around the defaults cost 0.47 (the median of a generation) and now
        # and then less than 0.05; the last generation told lies nearer the bottom: one worker's
        # costs 0.09.
        told = len(summary["cma_es"]["steps"]) - 1
        self.assertGreaterEqual(told, 4)
        first, last = (statistics.median(self.generations("bowl")[g]) for g in (0, told - 1))
        self.assertLess(last, first / 2)
        # And the centre it now draws around plays better than the defaults on fresh rounds.
        self.assertLess(summary["mean_reevaluated"]["mean"],
                        summary["defaults_reevaluated"]["mean"] / 2)


if __name__ == "__main__":
    unittest.main()

"""CMA-ES shared by several workers on one SQLite study, on the stand-in: its step size stays
where one worker keeps it, every generation is told from exactly its population, and the search
still closes in on the bowl's bottom."""

import collections
import json
import os
import tempfile
import unittest

import support

support.require_optuna()
import sampler  # noqa: E402
from optuna.trial import TrialState  # noqa: E402

JOBS = 4


class SharedGenerations(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)
        self.build = support.stub_player(self.tmp.name)
        self.storage = "sqlite:///" + os.path.join(self.tmp.name, "study.db")

    def search(self, study, trials, *options):
        out = os.path.join(self.tmp.name, study)
        done = support.optimize("sphere", "--trials=%d" % trials, "--jobs=%d" % JOBS,
                                "--sleep=0.02", "--study=" + study, "--storage=" + self.storage,
                                "--out=" + out, "--build=" + self.build, *options)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        with open(os.path.join(out, "summary.json")) as f:
            return json.load(f)

    def members(self, study):
        """Finished members by generation (None: the finished trials that are none)."""
        trials = support.study_of(self.storage, study).get_trials(
            deepcopy=False, states=(TrialState.COMPLETE,))
        # A trial played again (a heartbeat missed on a busy machine) is none.
        return collections.Counter(None if "failed_trial" in t.system_attrs
                                   else t.system_attrs.get(sampler.GENERATION) for t in trials)

    def test_on_a_flat_cost_the_step_stays_near_the_first(self):
        # A noise far above the bowl's depth: the ranking is chance, so CMA-ES has no reason to
        # take longer steps. Workers that draw around differing means make it take them.
        popsize = sampler.population(len(support.TABLE), JOBS)
        summary = self.search("flat", 4 * popsize + 1, "--noise=100", "--sigma=0.05")
        steps = summary["cma_es"]["steps"]
        self.assertEqual(summary["cma_es"]["popsize"], popsize)
        self.assertGreaterEqual(len(steps), 4, "generations told, and the one drawn last")
        # Sharing the generations, four workers kept it within 0.038 to 0.063 here; drawing
        # around differing means, they took it past 0.5 within three generations.
        self.assertLess(max(steps), 0.1, steps)
        self.assertGreater(min(steps), 0.025, steps)

        members = self.members("flat")
        self.assertGreaterEqual(members.pop(None), 1, "the defaults, no member")
        told = len(steps) - 1
        self.assertEqual([members[g] for g in range(told)], [popsize] * told)
        self.assertLessEqual(max(members.values()), popsize)

    def test_on_the_bowl_the_search_closes_in_on_the_bottom(self):
        summary = self.search("bowl", 41)
        # The defaults cost 0.49; one worker's best of 41 is 0.027.
        self.assertGreater(summary["defaults"]["value"], 0.4)
        self.assertLess(summary["best"]["value"], 0.05, summary["cma_es"]["steps"])


if __name__ == "__main__":
    unittest.main()

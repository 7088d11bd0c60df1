"""The search end to end on the stand-in task (no server): two workers on one SQLite study, the
outputs, and a run again that plays only what is missing."""

import json
import os
import tempfile
import unittest

import support

support.require_optuna()
from optuna.trial import TrialState  # noqa: E402


class SearchOnTheStandIn(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)
        self.build = support.stub_player(self.tmp.name)
        self.out = os.path.join(self.tmp.name, "out")
        self.storage = "sqlite:///" + os.path.join(self.tmp.name, "study.db")

    def search(self, trials, *options):
        done = support.optimize("sphere", "--trials=%d" % trials, "--jobs=2", "--sleep=0.3",
                                "--noise=0.001", "--study=bowl", "--storage=" + self.storage,
                                "--out=" + self.out, "--build=" + self.build, *options)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        return done.stdout

    def trials(self):
        return support.study_of(self.storage, "bowl").get_trials(deepcopy=False)

    def test_two_workers_play_the_total_and_a_second_run_only_what_is_missing(self):
        self.search(6)
        first = self.trials()
        self.assertEqual([t.state for t in first], [TrialState.COMPLETE] * 6)
        self.assertEqual(first[0].user_attrs["params"],
                         {t["name"]: t["default"] for t in support.TABLE}, "trial 0: defaults")
        self.assertEqual(len({t.user_attrs["worker"] for t in first}), 2, "both workers played")
        self.check_outputs(6, min(t.value for t in first))

        again = self.search(6)
        self.assertIn("has its 6 trials already", again)
        self.assertEqual(len(self.trials()), 6)

        self.search(9)
        trials = self.trials()
        self.assertEqual([t.state for t in trials], [TrialState.COMPLETE] * 9)
        self.assertEqual([t.number for t in trials[:6]], [t.number for t in first])

    def test_a_search_from_a_start_plays_it_first_and_draws_around_it(self):
        start = {"step_height": 0.04, "walk_approach_steps": 5}
        path = os.path.join(self.tmp.name, "start.json")
        with open(path, "w") as f:
            json.dump(start, f)
        self.search(4, "--from=" + path)
        first, *drawn = self.trials()
        self.assertEqual(first.user_attrs["params"],
                         dict({t["name"]: t["default"] for t in support.TABLE}, **start))
        with open(os.path.join(self.out, "summary.json")) as f:
            self.assertEqual(json.load(f)["cma_es"]["mean"], first.user_attrs["params"])

    def test_compare_plays_the_defaults_and_each_file_on_the_same_rounds(self):
        bottom = {t["name"]: t["min"] + 0.3 * (t["max"] - t["min"]) for t in support.TABLE}
        bottom["walk_approach_steps"] = round(bottom["walk_approach_steps"])
        paths = []
        for name, values in (("bottom.json", bottom), ("edge.json", {"step_height": 0.05})):
            paths.append(os.path.join(self.tmp.name, name))
            with open(paths[-1], "w") as f:
                json.dump(values, f)
        done = support.optimize("sphere", "--compare=" + ",".join(paths), "--rounds=6",
                                "--jobs=3", "--noise=0.001", "--out=" + self.out,
                                "--build=" + self.build)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        with open(os.path.join(self.out, "compare.json")) as f:
            result = json.load(f)
        self.assertEqual(result["rounds"], [5, 6, 7, 8, 9, 10])
        rows = result["entrants"]
        self.assertEqual(list(rows), ["defaults", "bottom.json", "edge.json"])
        for row in rows.values():
            self.assertEqual(sorted(row["costs"]), sorted(str(r) for r in result["rounds"]))
        self.assertLess(rows["bottom.json"]["mean"], 0.01)
        self.assertLess(rows["bottom.json"]["minus_defaults"], 0)
        self.assertGreater(rows["edge.json"]["minus_defaults"], 0)
        # Six pairs all on one side: the smallest two-sided p of the signed-rank test.
        self.assertAlmostEqual(rows["bottom.json"]["p"], 2 / 2 ** 6)
        self.assertIn("bottom.json", done.stdout)
        self.assertFalse(os.path.exists(self.storage[len("sqlite:///"):]), "no study made")

    def check_outputs(self, complete, best_value):
        with open(os.path.join(self.out, "best.json")) as f:
            best = json.load(f)
        with open(os.path.join(self.out, "mean.json")) as f:
            mean = json.load(f)
        for params in (best, mean):
            for t in support.TABLE:
                self.assertTrue(t["min"] <= params[t["name"]] <= t["max"], t["name"])
            self.assertIsInstance(params["walk_approach_steps"], int)
        with open(os.path.join(self.out, "summary.json")) as f:
            summary = json.load(f)
        self.assertEqual(summary["task"], "sphere")
        self.assertEqual(summary["direction"], "minimize")
        self.assertEqual(summary["trials"]["complete"], complete)
        self.assertEqual(summary["best"]["value"], best_value)
        self.assertEqual(summary["best"]["params"], best)
        self.assertEqual(summary["cma_es"]["mean"], mean)
        self.assertEqual(summary["defaults"]["trial"], 0)
        for spread in (summary["best_reevaluated"], summary["defaults_reevaluated"],
                       summary["mean_reevaluated"]):
            self.assertEqual(len(spread["values"]), 4)
            self.assertTrue(spread["min"] <= spread["mean"] <= spread["max"])
            self.assertGreaterEqual(spread["stdev"], 0.0)
        # The stand-in's bowl lies away from the defaults: the best found plays better.
        self.assertLess(summary["best_reevaluated"]["mean"],
                        summary["defaults_reevaluated"]["mean"])
        self.assertGreater(summary["trials_per_hour"], 0)
        self.assertGreater(summary["seconds_per_trial"], 0.3)
        for picture in ("history.svg", "importance.svg"):
            with open(os.path.join(self.out, picture)) as f:
                self.assertIn("<svg", f.read(), picture)


if __name__ == "__main__":
    unittest.main()

import unittest

from series.jobs import Job, format_jobs, job_list, missing, read_jobs


class JobListTest(unittest.TestCase):
    def test_seeds_and_sides(self):
        cases = [
            # matches, first seed, expected jobs
            (1, 1, [Job(1, 1, "A", "B")]),
            (3, 1, [Job(1, 1, "A", "B"), Job(2, 2, "B", "A"), Job(3, 3, "A", "B")]),
            (2, 1000, [Job(1, 1000, "A", "B"), Job(2, 1001, "B", "A")]),
        ]
        for matches, seed, expected in cases:
            with self.subTest(matches=matches, seed=seed):
                self.assertEqual(job_list(matches, seed), expected)

    def test_every_match_has_its_own_seed_and_sides_swap_in_half(self):
        for matches in (20, 21, 200):
            with self.subTest(matches=matches):
                jobs = job_list(matches, 7)
                self.assertEqual(len({j.seed for j in jobs}), matches)
                self.assertEqual([j.match for j in jobs], list(range(1, matches + 1)))
                a_left = sum(j.left == "A" for j in jobs)
                self.assertEqual(a_left, (matches + 1) // 2)
                self.assertTrue(all({j.left, j.right} == {"A", "B"} for j in jobs))

    def test_no_series_without_a_match(self):
        for matches in (0, -3):
            with self.subTest(matches=matches), self.assertRaises(ValueError):
                job_list(matches)

    def test_lines_for_gnu_parallel_read_back(self):
        jobs = job_list(4, 11)
        text = format_jobs(jobs)
        self.assertEqual(text.splitlines()[1], "2\t12\tB\tA")
        self.assertEqual(read_jobs(text), jobs)

    def test_bad_lines_are_refused_with_their_number(self):
        for line in ("1 1 A B", "1\t1\tA", "x\t1\tA\tB", "1\t1\tA\tA", "1\t1\tA\tC", "1\tx\tA\tB"):
            with self.subTest(line=line):
                with self.assertRaisesRegex(ValueError, "line 2"):
                    read_jobs("1\t1\tA\tB\n" + line + "\n")

    def test_jobs_missing_are_those_without_a_whole_record(self):
        jobs = job_list(3)
        cases = [
            # records, matches still to play
            ("", [1, 2, 3]),
            ('{"match": 2, "seed": 2}\n', [1, 3]),
            ('{"match": 1}\n{"match": 3}\n{"match": 2}\n', []),
            # a record cut short, a line of something else, a record without its match
            ('{"match": 1, "summ\nserver said hello\n[1]\n{"seed": 3}\n', [1, 2, 3]),
        ]
        for records, expected in cases:
            with self.subTest(records=records):
                self.assertEqual([j.match for j in missing(jobs, records)], expected)


if __name__ == "__main__":
    unittest.main()

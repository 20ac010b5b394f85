#!/usr/bin/env python3
"""Every benchmark pair prints its ratio line: each case and baseline named in
`kBaselines` (bench/BenchMain.h) is a registered benchmark of one program, and
every registered `BM_Baseline_...` is the baseline of some case there (a
reference shown beside a pair is named in its program's comment and listed
below)."""
import glob
import os
import re
import unittest

SOURCE_DIR = os.path.realpath(os.path.join(os.path.dirname(__file__), '..', '..', '..'))
# Baselines shown beside a pair for reference, with no case of their own.
REFERENCES = {'BM_Baseline_TimerfdSetAndDisarm'}


def pairs():
    with open(os.path.join(SOURCE_DIR, 'bench', 'BenchMain.h'), encoding='utf-8') as f:
        text = f.read()
    table = text[text.index('kBaselines[] = {'):]
    table = table[:table.index('};')]
    return re.findall(r'\{"(\w+)", "(\w+)"\}', table)


def registered():
    where = {}
    for path in glob.glob(os.path.join(SOURCE_DIR, 'bench', '*.cpp')):
        with open(path, encoding='utf-8') as f:
            for name in re.findall(r'BENCHMARK(?:_CAPTURE)?\((BM_\w+)', f.read()):
                where.setdefault(name, set()).add(os.path.basename(path))
    return where


class BenchPairs(unittest.TestCase):
    def test_every_pair_names_benchmarks_of_one_program(self):
        where = registered()
        for run, baseline in pairs():
            with self.subTest(run=run):
                self.assertIn(run, where)
                self.assertIn(baseline, where)
                self.assertTrue(where[run] & where[baseline], f'{run} and {baseline} are in different programs')

    def test_every_baseline_has_its_case(self):
        paired = {baseline for _, baseline in pairs()}
        unpaired = sorted(name for name in registered()
                          if name.startswith('BM_Baseline_') and name not in paired and name not in REFERENCES)
        self.assertEqual(unpaired, [], 'baselines without a case in kBaselines: no ratio line is printed for them')


if __name__ == '__main__':
    unittest.main()

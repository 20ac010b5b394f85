#!/usr/bin/env python3
"""The soak's sampler finds the product's processes of its own machine root
and notes the ones that end; its report calls a figure flat or growing by the
bounds docs/soak.md gives and names every process that ended other than by
the soak's own kills."""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

SOURCE_DIR = os.path.realpath(os.path.join(os.path.dirname(__file__), '..', '..'))
SAMPLER = os.path.join(SOURCE_DIR, 'scripts', 'lib', 'soak-sample.py')


def run_report(rows, hours=3, allowed=()):
    """The report of the sample lines ROWS; returns (exit code, output)."""
    with tempfile.TemporaryDirectory() as work:
        samples = os.path.join(work, 'samples.tsv')
        with open(samples, 'w') as f:
            for row in rows:
                f.write('\t'.join(str(x) for x in row) + '\n')
        allowed_file = os.path.join(work, 'allowed')
        with open(allowed_file, 'w') as f:
            f.write(''.join(f'{p}\n' for p in allowed))
        done = subprocess.run([sys.executable, SAMPLER, 'report', '--samples', samples, '--hours', str(hours),
                               '--allowed', allowed_file], capture_output=True, text=True, timeout=60)
        return done.returncode, done.stdout + done.stderr


def process_rows(minutes, role='warden', pid=100, rss=lambda m: 20000, threads=lambda m: 10, fds=lambda m: 30):
    return [(m, role, pid, rss(m), threads(m), fds(m)) for m in minutes]


def root_rows(minutes, files=lambda m: 40, log=lambda m: 100000):
    return [(m, 'root', '-', files(m), log(m), '-') for m in minutes]


THREE_HOURS = range(0, 180)


def verdict_of(output, process):
    for line in output.splitlines():
        if line.startswith(f'verdict: {process}: '):
            return line.split(': ')[2]
    return None


class Report(unittest.TestCase):
    def test_each_figure_is_flat_within_its_bound_and_growing_past_it(self):
        # (what changes in the last hour, the process it touches, its verdict)
        first_high_rss = 20000
        cases = [
            ('nothing', {}, {}, 'flat', 'flat'),
            # Resident memory: 10 % of the first hour's highest, at least 8 MiB.
            ('memory within 8 MiB', {'rss': lambda m: 20000 + (8192 if m >= 120 else 0)}, {}, 'flat', 'flat'),
            ('memory past 8 MiB', {'rss': lambda m: 20000 + (8193 if m >= 120 else 0)}, {}, 'GROWING', 'flat'),
            # A spike in the first hour raises the mark; the median of the
            # last hour is what is compared.
            ('memory high once at first', {'rss': lambda m: 200000 if m == 5 else (first_high_rss if m < 120 else
                                                                                      200000 + 20000)}, {},
             'flat', 'flat'),
            ('memory high once at the end', {'rss': lambda m: 90000 if m == 179 else 20000}, {}, 'flat', 'flat'),
            ('threads within 2', {'threads': lambda m: 12 if m >= 120 else 10}, {}, 'flat', 'flat'),
            ('threads past 2', {'threads': lambda m: 13 if m >= 120 else 10}, {}, 'GROWING', 'flat'),
            ('descriptors within 4', {'fds': lambda m: 34 if m >= 120 else 30}, {}, 'flat', 'flat'),
            ('descriptors past 4', {'fds': lambda m: 35 if m >= 120 else 30}, {}, 'GROWING', 'flat'),
            ('a file per minute', {}, {'files': lambda m: 40 + m}, 'flat', 'GROWING'),
            ('files within 8', {}, {'files': lambda m: 48 if m >= 120 else 40}, 'flat', 'flat'),
            ('trace log within 64 KiB', {}, {'log': lambda m: 100000 + (65536 if m >= 120 else 0)}, 'flat', 'flat'),
            ('trace log past 64 KiB', {}, {'log': lambda m: 100000 + (65537 if m >= 120 else 0)}, 'flat', 'GROWING'),
        ]
        for name, process, root, process_verdict, root_verdict in cases:
            with self.subTest(name):
                code, out = run_report(process_rows(THREE_HOURS, **process) + root_rows(THREE_HOURS, **root))
                self.assertEqual(verdict_of(out, 'warden'), process_verdict, out)
                self.assertEqual(verdict_of(out, 'machine root'), root_verdict, out)
                self.assertEqual(code, 0 if process_verdict == root_verdict == 'flat' else 1, out)

    def test_the_last_hour_is_the_last_of_the_hours_asked_for(self):
        # Growth in the middle hour of three is not the last hour's.
        rows = process_rows(THREE_HOURS, rss=lambda m: 90000 if 60 <= m < 120 else 20000) + root_rows(THREE_HOURS)
        code, out = run_report(rows, hours=3)
        self.assertEqual((code, verdict_of(out, 'warden')), (0, 'flat'), out)
        code, out = run_report(rows[:120] + root_rows(range(120)), hours=2)
        self.assertEqual((code, verdict_of(out, 'warden')), (1, 'GROWING'), out)

    def test_figures_are_written_whole(self):
        # A trace log of 1,383,650 bytes once read 1.38365e+06 in the table.
        rows = (process_rows(THREE_HOURS, rss=lambda m: 1234567 + (m % 2))
                + root_rows(THREE_HOURS, log=lambda m: 1383650))
        code, out = run_report(rows)
        self.assertEqual(code, 0, out)
        self.assertNotIn('e+', out)
        self.assertIn('| machine root | trace log bytes | 1383650 | 1383650-1383650 | 1383650 |', out)
        self.assertIn('| warden | resident kB | 1234567.5 |', out)
        self.assertIn('| +138365 |', out)

    def test_a_process_not_sampled_in_the_last_hour_is_not_flat(self):
        rows = process_rows(range(0, 100)) + process_rows(THREE_HOURS, role='zuvo', pid=200) + root_rows(THREE_HOURS)
        code, out = run_report(rows)
        self.assertEqual(code, 1, out)
        self.assertEqual(verdict_of(out, 'warden'), 'GROWING', out)
        self.assertIn('not sampled in both hours', out)
        self.assertEqual(verdict_of(out, 'zuvo'), 'flat', out)

    def test_a_process_that_ended_is_a_death_unless_the_soak_ended_it(self):
        # Warden 100 runs the first half, 101 the second; the desktop 200 throughout.
        rows = (process_rows(range(0, 90)) + [(90, 'gone', 100, 'warden', '-', '-')]
                + process_rows(range(90, 180), pid=101) + process_rows(THREE_HOURS, role='zuvo', pid=200)
                + root_rows(THREE_HOURS))
        code, out = run_report(rows, allowed=(100,))
        self.assertEqual(code, 0, out)
        self.assertIn("ended by the soak's own kills and closes: 1; otherwise: 0", out)
        code, out = run_report(rows, allowed=(200,))
        self.assertEqual(code, 1, out)
        self.assertIn('died: warden (process 100) ended at product minute 90, not by the soak', out)


class Sample(unittest.TestCase):
    def test_it_samples_the_roots_own_processes_and_notes_the_one_that_ended(self):
        with tempfile.TemporaryDirectory() as work:
            root = os.path.join(work, 'root')
            os.makedirs(os.path.join(root, 'c', 'logs'))
            with open(os.path.join(root, 'c', 'logs', 'ClientZuvoLog.txt'), 'wb') as f:
                f.write(b'x' * 1234)
            with open(os.path.join(root, 'c', 'logs', 'ClientZuvoLog.bak'), 'wb') as f:
                f.write(b'x' * 100)
            with open(os.path.join(root, 'other.txt'), 'wb') as f:
                f.write(b'x' * 5000)
            # A program named as the engine's service, one on this root and
            # one on another.
            warden = os.path.join(work, 'warden')
            shutil.copy(shutil.which('sleep'), warden)
            ours = subprocess.Popen([warden, '600'], env={**os.environ, 'ZUVO_ROOT': root})
            theirs = subprocess.Popen([warden, '600'], env={**os.environ, 'ZUVO_ROOT': root + '-other'})
            out = os.path.join(work, 'samples.tsv')
            stop = os.path.join(work, 'stop')
            sampler = subprocess.Popen([sys.executable, SAMPLER, 'sample', '--root', root, '--scale', '600',
                                        '--out', out, '--stop', stop])
            try:
                def lines():
                    with open(out) as f:
                        return [line.rstrip('\n').split('\t') for line in f]

                def wait_for(condition):
                    # Polled until the sampler wrote it (no time is asserted).
                    while not condition():
                        self.assertIsNone(sampler.poll(), 'the sampler ended')
                        time.sleep(0.05)

                wait_for(lambda: os.path.exists(out) and any(r[1] == 'warden' for r in lines()))
                ours.send_signal(signal.SIGKILL)
                ours.wait()
                wait_for(lambda: any(r[1] == 'gone' for r in lines()))
                open(stop, 'w').close()
                self.assertEqual(sampler.wait(timeout=60), 0)
                rows = lines()
            finally:
                for p in (ours, theirs, sampler):
                    if p.poll() is None:
                        p.kill()
                        p.wait()
            pids = {int(r[2]) for r in rows if r[1] == 'warden'}
            self.assertEqual(pids, {ours.pid})
            gone = [r for r in rows if r[1] == 'gone']
            self.assertEqual([(int(r[2]), r[3]) for r in gone], [(ours.pid, 'warden')])
            sample = next(r for r in rows if r[1] == 'warden')
            self.assertGreater(int(sample[3]), 0)  # resident kB
            self.assertEqual(int(sample[4]), 1)  # threads
            self.assertGreaterEqual(int(sample[5]), 3)  # descriptors: at least the standard three
            root_sample = next(r for r in rows if r[1] == 'root')
            self.assertEqual((int(root_sample[3]), int(root_sample[4])), (3, 1334))


if __name__ == '__main__':
    unittest.main()

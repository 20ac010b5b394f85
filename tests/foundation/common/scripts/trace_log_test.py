#!/usr/bin/env python3
"""The trace-log reader skips what a killed writer left and keeps every whole record."""
import importlib.machinery
import importlib.util
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(__file__), '..', '..', '..', '..', 'scripts', 'trace-log')
loader = importlib.machinery.SourceFileLoader('trace_log', SCRIPT)
spec = importlib.util.spec_from_loader('trace_log', loader)
trace_log = importlib.util.module_from_spec(spec)
loader.exec_module(trace_log)

A = b'18c0000000a|10|20|0|116|13|3|1|a|1|'
B = b'18c0000000b|11|21|0|116|14|3|2|b|2|'
END = b'\xac'


class ReadRecords(unittest.TestCase):
    def test_partial_records_are_skipped_and_whole_ones_kept(self):
        cases = [
            # name, log, records, skipped
            ('whole records', A + END + B + END, [A, B], 0),
            ('empty log', b'', [], 0),
            ('log ends inside a record', A + END + B[:20], [A], 1),
            ('header cut, then a whole record', A + END + B[:14] + END + B + END, [A, B], 1),
            ('payload cut, next record glued to it', A[:-3] + B + END, [B], 1),
            ('cut inside the time stamp, glued', A[:5] + B + END, [B], 1),
            ('cut after a hex digit, glued', A[:-2] + B + END, [B], 1),
            ('glued record from a later run', A[:-3] + b'18c9000000b|11|21|0|116|14|3|2|b|2|' + END,
             [b'18c9000000b|11|21|0|116|14|3|2|b|2|'], 1),
            ('a payload of hex numbers is no header',
             b'18c0000000a|10|20|0|116|13|3|3a9|18c0000000b|18c0000000b|0|' + END,
             [b'18c0000000a|10|20|0|116|13|3|3a9|18c0000000b|18c0000000b|0|'], 0),
            ('not a log', b'\x00\x01garbage' + END, [], 1),
        ]
        for name, log, records, skipped in cases:
            with self.subTest(name):
                self.assertEqual(trace_log.read_records(log), (records, skipped))

    def test_command_prints_one_record_a_line(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, 'ClientZuvoLog.dat')
            with open(path, 'wb') as f:
                f.write(A + END + b'18c\xe9' + END + B[:9])
            done = subprocess.run([sys.executable, SCRIPT, '--raw', path], capture_output=True)
            self.assertEqual(done.returncode, 0)
            self.assertEqual(done.stdout, A + b'\n')
            self.assertIn(b'2 partial record(s) skipped', done.stderr)
            missing = subprocess.run([sys.executable, SCRIPT, os.path.join(folder, 'none')], capture_output=True)
            self.assertEqual(missing.returncode, 3)
            self.assertIn(b'No such file or directory', missing.stderr)

    def test_records_are_named_from_the_products_tables_and_filtered_by_them(self):
        # The HTTP handler's pass result (module 5, file 49, id 8643) and the
        # driver resource's scan (module 3, file 43, id 366).
        passed = b'18c0000000a|10|20|5|31|13e|3|21c3|1|1|1|1|'
        scan = b'18c0000000b|10|20|3|2b|e6|3|16e|0|0|'
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, 'ClientZuvoLog.dat')
            with open(path, 'wb') as f:
                f.write(passed + END + scan + END)

            def run(*options):
                return subprocess.run([sys.executable, SCRIPT, *options, path], capture_output=True)

            named = run()
            self.assertEqual(named.returncode, 0, named.stderr)
            lines = named.stdout.decode().splitlines()
            self.assertEqual(len(lines), 2)
            self.assertIn(' web-check CHttpHandler.cpp:318 trace MSG_PASS_RESULT(8643) 1|1|1|1|', lines[0])
            self.assertIn(' drv-resource CDrvResource.cpp:230 trace MSG_SCAN(366) 0|0|', lines[1])
            cases = [
                # options, payload lines kept
                (['--id', 'MSG_PASS_RESULT'], [b'MSG_PASS_RESULT|1|1|1|1|']),
                (['--id', '8643'], [b'MSG_PASS_RESULT|1|1|1|1|']),
                (['--id', '0x16e'], [b'MSG_SCAN|0|0|']),
                (['--module', 'drv-resource'], [b'MSG_SCAN|0|0|']),
                (['--module', '5', '--module', '3'], [b'MSG_PASS_RESULT|1|1|1|1|', b'MSG_SCAN|0|0|']),
                (['--file', 'CHttpHandler'], [b'MSG_PASS_RESULT|1|1|1|1|']),
                (['--file', 'CDrvResource.cpp', '--id', 'MSG_PASS_RESULT'], []),
            ]
            for options, kept in cases:
                with self.subTest(' '.join(options)):
                    done = run('--payload', *options)
                    self.assertEqual(done.returncode, 0, done.stderr)
                    self.assertEqual(done.stdout.splitlines(), kept)
            for bad in (['--id'], ['--colour'], ['--raw', '--payload']):
                with self.subTest(' '.join(bad)):
                    self.assertEqual(run(*bad).returncode, 2)
            # A filter naming nothing the sources know would print nothing
            # and pass: it is refused, naming the value.
            for bad in (['--module', 'web-chek'], ['--file', 'CHttpHandlr.cpp'], ['--id', 'MSG_PASS_RESLT']):
                with self.subTest(' '.join(bad)):
                    done = run(*bad)
                    self.assertEqual(done.returncode, 2)
                    self.assertIn(bad[1].encode(), done.stderr)
                    self.assertEqual(done.stdout, b'')

    def test_a_file_without_any_record_is_named_as_not_a_trace_log(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, 'notes.txt')
            with open(path, 'wb') as f:
                f.write(b'just some text\n')
            done = subprocess.run([sys.executable, SCRIPT, path], capture_output=True)
            self.assertEqual(done.returncode, 3)
            self.assertIn(b'not a trace log', done.stderr)
            self.assertNotIn(b'partial record', done.stderr)


if __name__ == '__main__':
    unittest.main()

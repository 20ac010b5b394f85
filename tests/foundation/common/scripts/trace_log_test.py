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
            done = subprocess.run([sys.executable, SCRIPT, path], capture_output=True)
            self.assertEqual(done.returncode, 0)
            self.assertEqual(done.stdout, A + b'\n')
            self.assertIn(b'2 partial record(s) skipped', done.stderr)
            missing = subprocess.run([sys.executable, SCRIPT, os.path.join(folder, 'none')], capture_output=True)
            self.assertEqual(missing.returncode, 3)


if __name__ == '__main__':
    unittest.main()

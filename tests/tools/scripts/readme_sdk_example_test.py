#!/usr/bin/env python3
"""The SDK page's example (docs/sdk.md) builds with the page's own command
and, on a machine root without the engine's service, stops with a line
saying why."""
import os
import re
import shlex
import subprocess
import sys
import tempfile
import unittest

SOURCE_DIR = os.path.realpath(os.path.join(os.path.dirname(__file__), '..', '..', '..'))
BIN_DIR = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(SOURCE_DIR, 'build', 'bin')


def readme_blocks():
    with open(os.path.join(SOURCE_DIR, 'docs', 'sdk.md'), encoding='utf-8') as f:
        text = f.read()
    code = re.search(r'```cpp\n(.*?)```', text, re.S).group(1)
    commands = re.search(r'```sh\n(.*?)```', text, re.S).group(1).replace('\\\n', ' ')
    # The compiler's command among the page's commands.
    command = next(line for line in commands.split('\n') if line.startswith('g++ '))
    return code, command


class ReadmeSdkExample(unittest.TestCase):
    def test_the_example_builds_and_says_why_it_stops(self):
        code, command = readme_blocks()
        with tempfile.TemporaryDirectory() as work:
            with open(os.path.join(work, 'example.cpp'), 'w', encoding='utf-8') as f:
                f.write(code)
            # The README's command, run from the source tree with its build
            # tree given: the example's paths are taken as they stand.
            words = shlex.split(command.replace('"$PWD/build/bin"', BIN_DIR))
            words = [BIN_DIR if w == 'build/bin' else w for w in words]
            words = [os.path.join(SOURCE_DIR, w) if w == 'clientapi/partnerapi/include' else w for w in words]
            words = [os.path.join(work, w) if w in ('example.cpp', 'example') else w for w in words]
            # In a sanitizer tree: its compiler and sanitizers (the README's
            # command names the plain compiler).
            if os.environ.get('ZUVO_EXAMPLE_CXX'):
                words = [os.environ['ZUVO_EXAMPLE_CXX']] + words[1:] + shlex.split(os.environ['ZUVO_EXAMPLE_FLAGS'])
            built = subprocess.run(words, cwd=SOURCE_DIR, capture_output=True, text=True)
            self.assertEqual(built.returncode, 0, built.stderr)
            root = os.path.join(work, 'root')
            os.mkdir(root, 0o750)
            env = dict(os.environ, ZUVO_ROOT=root)
            ran = subprocess.run([os.path.join(work, 'example')], env=env, capture_output=True, text=True,
                                 timeout=120)
            self.assertEqual(ran.returncode, 1, ran.stdout + ran.stderr)
            self.assertIn('warden -Service', ran.stderr)


if __name__ == '__main__':
    unittest.main()

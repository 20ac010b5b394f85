#!/usr/bin/env python3
"""The scripts a newcomer runs first (scripts/install-deps, scripts/soak,
scripts/with-display and the demo's display and verdict), run as a newcomer
runs them, with stand-ins on PATH where they would install or draw.

Usage: scripts_test.py SOURCE_DIR [unittest arguments]"""
import glob
import os
import signal
import subprocess
import sys
import tempfile
import textwrap
import time
import unittest

SOURCE_DIR = os.path.realpath(sys.argv.pop(1)) if len(sys.argv) > 1 else os.path.realpath(
    os.path.join(os.path.dirname(__file__), '..', '..'))


def script(name):
    return os.path.join(SOURCE_DIR, 'scripts', name)


def write_program(folder, name, text):
    path = os.path.join(folder, name)
    with open(path, 'w', encoding='utf-8') as f:
        f.write('#!/bin/bash\n' + textwrap.dedent(text))
    os.chmod(path, 0o755)
    return path


def alive(pid):
    """A process that runs (a zombie has ended)."""
    try:
        with open(f'/proc/{pid}/stat', encoding='utf-8') as f:
            return f.read().rsplit(')', 1)[1].split()[0] != 'Z'
    except (FileNotFoundError, ProcessLookupError, IndexError):
        return False


def wait_until(predicate, seconds=60):
    deadline = time.monotonic() + seconds
    while not predicate():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.05)
    return True


class Work(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix='zuvo-scripts-test.')
        self.fakes = os.path.join(self.work, 'fakes')
        os.mkdir(self.fakes)
        self.tmp = os.path.join(self.work, 'tmp')
        os.mkdir(self.tmp)
        self.env = dict(os.environ, PATH=self.fakes + ':' + os.environ['PATH'], TMPDIR=self.tmp)
        self.env.pop('DISPLAY', None)

    def tearDown(self):
        subprocess.run(['rm', '-rf', self.work], check=False)


class InstallDeps(Work):
    def test_help_prints_the_usage_and_installs_nothing(self):
        calls = os.path.join(self.work, 'calls')
        # Nothing installed yet: without --help it would install everything.
        for tool in ('sudo', 'apt-get', 'dpkg-query'):
            write_program(self.fakes, tool, f'echo "{tool} $*" >> {calls}\n')
        for args, code, where, says in ((['--help'], 0, 'out', 'usage'), (['-h'], 0, 'out', 'usage'),
                                       (['--frobnicate'], 2, 'err', "'--frobnicate'"),
                                       (['help'], 2, 'err', "'help'")):
            with self.subTest(args=args):
                r = subprocess.run([script('install-deps')] + args, env=self.env, capture_output=True, text=True,
                                   timeout=60)
                self.assertEqual(r.returncode, code, r.stdout + r.stderr)
                self.assertIn(says, (r.stdout if where == 'out' else r.stderr).lower())
                self.assertFalse(os.path.exists(calls), open(calls).read() if os.path.exists(calls) else '')


class Soak(Work):
    def test_an_option_without_its_value_is_named(self):
        for option in ('--hours', '--scale', '--work', '--build-dir'):
            for args in ([option], ['--no-build', option]):
                with self.subTest(args=args):
                    r = subprocess.run([script('soak')] + args, env=self.env, capture_output=True, text=True,
                                       timeout=60)
                    self.assertEqual(r.returncode, 2)
                    self.assertIn(f'{option} needs a value', r.stderr)
                    self.assertEqual(r.stdout, '')


class WithDisplay(Work):
    """scripts/with-display on its private server: the real Xvfb and openbox
    behind stand-ins that note their process ids."""

    def setUp(self):
        super().setUp()
        self.pids = os.path.join(self.work, 'pids')
        self.xvfb_tries = os.path.join(self.work, 'xvfb-tries')
        self.wm_stopping = os.path.join(self.work, 'wm-stopping')
        write_program(self.fakes, 'Xvfb', f'''\
            echo try >> {self.xvfb_tries}
            if [ "$(wc -l < {self.xvfb_tries})" -le "${{XVFB_FAILURES:-0}}" ]; then
              echo "(EE) Server is already active for display 0" >&2
              echo "        If this server is no longer running, remove /tmp/.X0-lock" >&2
              exit 1
            fi
            echo $$ >> {self.pids}
            exec /usr/bin/Xvfb "$@"
            ''')
        # A window manager that takes a moment to stop, noting when it begins to.
        write_program(self.fakes, 'openbox', f'''\
            trap 'touch {self.wm_stopping}; sleep ${{WM_STOP_SECONDS:-0}}; kill $child; wait $child; exit 0' TERM
            /usr/bin/openbox "$@" &
            child=$!
            echo $$ $child >> {self.pids}
            wait $child
            ''')

    def tries(self):
        with open(self.xvfb_tries, encoding='utf-8') as f:
            return len(f.read().split())

    def started_pids(self):
        if not os.path.exists(self.pids):
            return []
        with open(self.pids, encoding='utf-8') as f:
            return [int(p) for p in f.read().split()]

    def assert_nothing_left(self):
        for pid in self.started_pids():
            self.assertTrue(wait_until(lambda: not alive(pid), 10), f'process {pid} outlived scripts/with-display')
        self.assertEqual(glob.glob(os.path.join(self.tmp, 'zuvo-display.*')), [])

    def run_on_display(self, command, **kw):
        return subprocess.run([script('with-display'), 'sh', '-c', command], env=self.env, capture_output=True,
                              text=True, timeout=180, **kw)

    def test_a_server_that_does_not_start_is_tried_again(self):
        self.env['XVFB_FAILURES'] = '1'
        r = self.run_on_display('xdpyinfo > /dev/null && echo "on $DISPLAY"')
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn('on :', r.stdout)
        self.assertIn('already active', r.stderr)  # the failed try is told
        self.assertEqual(self.tries(), 2)
        self.assert_nothing_left()

    def test_a_server_that_never_starts_is_an_error_after_three_tries(self):
        self.env['XVFB_FAILURES'] = '9'
        r = self.run_on_display('echo ran')
        self.assertEqual(r.returncode, 2)
        self.assertNotIn('ran', r.stdout)
        self.assertEqual(self.tries(), 3)
        self.assertIn('no X server could be started', r.stderr)
        self.assert_nothing_left()

    def test_nothing_outlives_it_when_the_command_ends_or_fails(self):
        for command, code in (('true', 0), ('exit 3', 3)):
            with self.subTest(command=command):
                r = self.run_on_display(command)
                self.assertEqual(r.returncode, code, r.stderr)
                self.assert_nothing_left()

    def start_held(self):
        ready = os.path.join(self.work, 'ready')
        if os.path.exists(ready):
            os.remove(ready)
        p = subprocess.Popen([script('with-display'), 'sh', '-c', f'echo "$DISPLAY" > {ready}; exec sleep 600'],
                             env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        self.assertTrue(wait_until(lambda: os.path.exists(ready) and os.path.getsize(ready) > 0))
        return p

    def test_nothing_outlives_it_when_it_is_ended_by_a_signal(self):
        # (A TERM to with-display alone takes effect when its command ends,
        # as for any shell waiting on its command: the demo ends the holder.)
        for name, how in (('Ctrl+C', lambda p: os.killpg(p.pid, signal.SIGINT)),
                          ('the holder ended', lambda p: subprocess.run(['pkill', '-P', str(p.pid), 'sleep']))):
            with self.subTest(how=name):
                if os.path.exists(self.pids):
                    os.remove(self.pids)
                p = self.start_held()
                how(p)
                p.wait(timeout=60)
                self.assert_nothing_left()

    def test_a_second_signal_during_its_clean_up_does_not_cut_it_short(self):
        # The demo's clean-up once ended the display's holder and, at once,
        # every child of the demo: with-display, then stopping its window
        # manager, was ended half way and left its server and folder.
        self.env['WM_STOP_SECONDS'] = '2'
        p = self.start_held()
        p.send_signal(signal.SIGTERM)
        subprocess.run(['pkill', '-P', str(p.pid), 'sleep'])
        self.assertTrue(wait_until(lambda: os.path.exists(self.wm_stopping)))
        p.send_signal(signal.SIGTERM)
        p.wait(timeout=60)
        self.assert_nothing_left()


class DemoVerdict(Work):
    """The demo's product steps and verdict, sourced as scripts/demo sources
    them, without the build and servers before them."""

    def run_bash(self, body):
        return subprocess.run(['bash', '-c', 'set -uo pipefail\ncd "$1"\n' + body, 'demo', SOURCE_DIR],
                              env=self.env, capture_output=True, text=True, timeout=300)

    def test_without_a_display_that_step_fails_the_rest_say_so_and_the_verdict_comes(self):
        write_program(self.fakes, 'Xvfb', 'echo "(EE) Server is already active for display 0" >&2; exit 1\n')
        work = os.path.join(self.work, 'demo')
        os.mkdir(work)
        r = self.run_bash(f'''
            source scripts/lib/verdict.bash
            source scripts/lib/display.bash
            bin=/nonexistent work={work} screens={work}/screens python=python3 pids=()
            server_port=1 web_port=1 cap_port=1 chat_port=1 chat_dir={work} internet_port=1 wispr_port=1
            demo_password=x
            peer_control() {{ return 1; }}; ccmp_control() {{ return 1; }}; cap_control() {{ return 1; }}
            source scripts/lib/demo-product.bash
            finish
            ''')
        lines = r.stdout.splitlines()
        self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
        self.assertNotIn('unbound variable', r.stderr)
        self.assertRegex(r.stdout, r'(?m)^display +FAILED +scripts/with-display could not start a private display')
        for name in ('install', 'desktop start', 'join wpa2', 'uninstall'):
            self.assertRegex(r.stdout, rf'(?m)^{name} +skipped +no X display')
        self.assertEqual(lines[-1], 'demo: FAILED at: display')
        self.assertEqual(glob.glob(os.path.join(self.tmp, 'zuvo-display.*')), [])

    def test_a_warden_that_stopped_as_it_started_is_told_with_its_exit_code_and_reason(self):
        # The steps that need Warden running name why it does not run: the
        # service tool's state and exit code, and Warden's last event.
        bin_dir = os.path.join(self.work, 'bin')
        root = os.path.join(self.work, 'root')
        os.makedirs(os.path.join(root, 'machine'))
        os.mkdir(bin_dir)
        write_program(bin_dir, 'zuvo-sc', '''\
            [ "$ZUVO_ROOT" = "%s" ] || exit 9
            printf 'SERVICE_NAME\\tWarden\\nSTATE\\t1 STOPPED\\nEXIT_CODE\\t1066\\nPID\\t0\\n'
            ''' % root)
        with open(os.path.join(root, 'machine', 'events.log'), 'w', encoding='utf-8') as f:
            f.write('2026-01-01 00:00:00.000\tWarden\tinformation\tService stopped\n'
                    '2026-01-01 00:00:01.000\tWarden\terror\tClass not registered: 0x80070005: the socket\n'
                    '2026-01-01 00:00:02.000\tOther\terror\tnot Warden\n')
        cases = [
            (root, r'^Warden STATE 1 STOPPED,EXIT_CODE 1066; its last event: error Class not registered: '
                   r'0x80070005: the socket$'),
            (os.path.join(self.work, 'no-root'), r'^Warden has no state .*; its last event: none in '),
        ]
        for folder, says in cases:
            with self.subTest(folder=folder):
                r = self.run_bash(f'''
                    bin={bin_dir}
                    source scripts/lib/warden-why.bash
                    warden_why {folder}
                    ''')
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertRegex(r.stdout, says)

    def test_a_run_cut_short_by_its_own_error_still_ends_with_its_verdict(self):
        r = self.run_bash('''
            source scripts/lib/verdict.bash
            trap 'rc=$?; verdict_if_cut_short "$rc"' EXIT
            step "first" "it passed"
            echo "$not_set"
            step "second" "never reached"
            finish
            ''')
        lines = r.stdout.splitlines()
        self.assertNotEqual(r.returncode, 0)
        self.assertNotIn('second', r.stdout)
        self.assertRegex(lines[-2], r'^demo +FAILED +the run stopped before its end')
        self.assertEqual(lines[-1], 'demo: FAILED at: demo')


class FailedTests(Work):
    """A failed ctest run in a stage of scripts/test ends with the failed tests' own lines, where the stage's
    tail shows them, and keeps ctest's status."""

    def test_a_failed_run_ends_with_each_failed_tests_own_lines(self):
        project = os.path.join(self.work, 'project')
        os.mkdir(project)
        with open(os.path.join(project, 'CMakeLists.txt'), 'w', encoding='utf-8') as f:
            f.write(textwrap.dedent("""\
                cmake_minimum_required(VERSION 3.16)
                project(t NONE)
                enable_testing()
                add_test(NAME Passes COMMAND sh -c "echo 'Expected: nothing amiss'")
                add_test(NAME Fails COMMAND sh -c "echo '  check failed: the row'; echo noise; exit 1")
                add_test(NAME Hangs COMMAND sh -c "echo started; echo waiting; sleep 30")
                set_tests_properties(Hangs PROPERTIES TIMEOUT 1)
                """))
        tree = os.path.join(self.work, 'tree')
        subprocess.run(['cmake', '-S', project, '-B', tree], env=self.env, capture_output=True, check=True,
                       timeout=120)
        command = 'source scripts/lib/failed-tests.bash && ctest_failures_last ctest --test-dir "$1" -j 3 --output-on-failure'
        r = subprocess.run(['bash', '-c', command, 'bash', tree], cwd=SOURCE_DIR, env=self.env, capture_output=True,
                           text=True, timeout=120)
        self.assertEqual(r.returncode, 8, r.stdout + r.stderr)
        tail = r.stdout[r.stdout.index("The failed tests' own lines"):].splitlines()[1:]
        self.assertIn('  Fails:', tail)
        self.assertIn('        check failed: the row', tail)
        self.assertIn('  Hangs:', tail)
        self.assertIn('      waiting', tail)
        self.assertNotIn('noise', '\n'.join(tail))
        self.assertNotIn('Passes', '\n'.join(tail))


class BuildByHand(Work):
    """What docs/building.md has a newcomer run by hand says nothing amiss."""

    def test_a_configure_gives_no_warning(self):
        tree = os.path.join(self.work, 'tree')
        r = subprocess.run(['cmake', '--preset', 'default', '-B', tree], cwd=SOURCE_DIR, env=self.env,
                           capture_output=True, text=True, timeout=600)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertNotIn('Warning', r.stdout + r.stderr)

    def test_a_test_program_run_by_hand_ends_with_its_verdict(self):
        program = os.environ['ZUVO_RECORDSTORE_TESTS']
        r = subprocess.run([program, '--gtest_filter=APDatabase.*'], env=self.env, capture_output=True, text=True,
                           timeout=600)
        self.assertEqual(r.returncode, 0, r.stdout[-2000:] + r.stderr)
        self.assertIn('[  PASSED  ]', r.stdout.splitlines()[-1])
        self.assertEqual(r.stderr, '')
        self.assertEqual(glob.glob(os.path.join(self.tmp, 'zuvo-test-exit-*')), [])


if __name__ == '__main__':
    unittest.main()

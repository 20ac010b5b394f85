#!/usr/bin/env python3
"""The SDK page's example program (docs/sdk.md) on machines slower than the
page's own run: it is compiled as the page says and run against Warden on a
machine root of its own, where the engine is still joining the network on
its own when the example asks for it. The example must wait for the join
and say "connected", not take the end of the engine's own attempt, which
its request interrupts, for its answer.

Usage: sdk_example_test.py SOURCE BUILD
"""
import os
import shutil
import subprocess
import sys
import tempfile

HOME_NET = '02:00:00:00:02:01'

# Each case: what it shows, and the zuvo-machine commands that set the
# machine up after the page's scenario is loaded.
CASES = [
    ("the engine's own join of HomeNet takes 4 s and is under way when the example asks",
     [['ap-association', HOME_NET, '4000']]),
    ("HomeNet's address takes 3 s on top", [['ap-association', HOME_NET, '2000'], ['ap-dhcp', HOME_NET, '3000']]),
]


def example_source(page):
    text = open(page, encoding='utf-8').read()
    start = text.index('```cpp\n') + len('```cpp\n')
    return text[start:text.index('```', start)]


def run_case(source, build, work, program, number, what, setup):
    # Short: a machine root's sockets must fit a socket name.
    root = os.path.join(work, f'r{number}')
    os.makedirs(root, mode=0o750)
    env = {k: v for k, v in os.environ.items()
           if not k.startswith('ZUVO_') and k not in ('DISPLAY', 'WAYLAND_DISPLAY', 'XDG_RUNTIME_DIR')}
    env['ZUVO_ROOT'] = root
    bin_dir = os.path.join(build, 'bin')

    def tool(*args):
        return subprocess.run([os.path.join(bin_dir, args[0]), *args[1:]], env=env, capture_output=True,
                              text=True, timeout=120)

    steps = [('zuvo-machine', 'load', os.path.join(source, 'tools', 'zuvo-engine', 'demo-scenario.json'))]
    steps += [('zuvo-machine', *c) for c in setup]
    steps += [('warden', '-Service')]
    for step in steps:
        done = tool(*step)
        if done.returncode != 0:
            print(f'FAILED: {what}: {" ".join(step)} exited {done.returncode}: {done.stderr.strip()}')
            return False
    try:
        result = subprocess.run([program], env=env, capture_output=True, text=True, timeout=200)
        out, code = result.stdout, result.returncode
    except subprocess.TimeoutExpired as e:
        out = e.stdout.decode(errors='replace') if isinstance(e.stdout, bytes) else (e.stdout or '')
        code = None
    finally:
        # The example's last session stops Warden; a failed run may leave it.
        tool('zuvo-sc', 'stop', 'Warden')
    lines = out.strip().splitlines()
    if code == 0 and lines and lines[-1] == 'connected':
        print(f'ok: {what}')
        return True
    print(f'FAILED: {what}: exit code {code}, output:')
    print(out.rstrip() or '(none)')
    print('the machine:\n' + tool('zuvo-machine', 'show').stdout.rstrip())
    return False


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    source, build = sys.argv[1], sys.argv[2]
    work = tempfile.mkdtemp(prefix='zsdk.')
    try:
        with open(os.path.join(work, 'example.cpp'), 'w', encoding='utf-8') as f:
            f.write(example_source(os.path.join(source, 'docs', 'sdk.md')))
        program = os.path.join(work, 'example')
        bin_dir = os.path.join(build, 'bin')
        compiled = subprocess.run(['g++', '-std=c++20', '-I', os.path.join(source, 'clientapi', 'partnerapi', 'include'),
                                   'example.cpp', '-o', program, '-L', bin_dir, '-lPartnerApi',
                                   '-Wl,-rpath,' + bin_dir], cwd=work, capture_output=True, text=True)
        if compiled.returncode != 0:
            print('FAILED: the example does not compile:\n' + compiled.stderr)
            return 1
        results = [run_case(source, build, work, program, n, what, setup) for n, (what, setup) in enumerate(CASES)]
        print(f'{results.count(True)} passed, {results.count(False)} failed')
        return 0 if all(results) else 1
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())

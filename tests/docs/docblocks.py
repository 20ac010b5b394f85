#!/usr/bin/env python3
"""Runs the command blocks of the README and docs/ exactly as written.

A reader pastes each block of a page into one terminal, in order, from the
top of a checkout whose default build is in build/: so does this, in one
bash per page, from a folder that mirrors the checkout (every top-level
entry linked, `build` the build tree) with a home and a temporary folder of
its own, no display, and the programs of build/bin on PATH (tools.md names
them bare). A code block is a command block when it is fenced as `sh`,
`bash`, `shell` or without a language, or indented by four spaces. The
table blocks.tsv beside this file says otherwise for a block, by its page
and its first line:

    file NAME      the block is the file NAME (any language), written where
                   the page's commands run
    skip REASON    not a command (an output, a synopsis with placeholders)
    left WHERE     run by WHERE instead (the two README commands, builds,
                   anything of minutes, a window that waits for a user)

A line of the table that names no block of its page fails that page's test,
so the table cannot go stale either. A block passes when each of its
commands ends with 0, or with N when its line says `# exit N`. Whatever a
page's commands leave running in the page's folders fails the page, and is
ended.

Usage:
  docblocks.py list SOURCE FILE...          the blocks and what becomes of each
  docblocks.py run SOURCE BUILD FILE        runs FILE's blocks (exit 1 on a failure)
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

FENCE = re.compile(r'^(\s*)(`{3,}|~{3,})\s*([\w+-]*)')
TABLE = os.environ.get('ZUVO_DOCBLOCKS_TABLE') or os.path.join(os.path.dirname(os.path.abspath(__file__)), 'blocks.tsv')


def marks():
    """{(page, first line): (kind, argument)} from blocks.tsv."""
    table = {}
    with open(TABLE, encoding='utf-8') as f:
        for n, line in enumerate(f, 1):
            line = line.rstrip('\n')
            if not line or line.startswith('#'):
                continue
            page, first, kind, argument = line.split('\t')
            if kind not in ('file', 'skip', 'left'):
                raise SystemExit(f'{TABLE}:{n}: unknown kind {kind!r}')
            table[(page, first)] = (kind, argument)
    return table
SHELL_LANGUAGES = {'', 'sh', 'bash', 'shell', 'console'}


class Block:
    def __init__(self, line, text, language, mark):
        self.line = line  # 1-based line of its first line
        self.text = text
        self.language = language
        self.mark = mark  # (kind, argument) or None

    def first(self):
        return next((line.strip() for line in self.text.split('\n') if line.strip()), '')

    def kind(self):
        if self.mark:
            return self.mark[0]
        return 'run' if self.language in SHELL_LANGUAGES else 'other'


def blocks(path):
    """Every code block of a Markdown file, fenced or indented."""
    with open(path, encoding='utf-8') as f:
        lines = f.read().split('\n')
    found, i, previous_blank = [], 0, True
    while i < len(lines):
        line = lines[i]
        fence = FENCE.match(line)
        if fence:
            indent, ticks, language = fence.group(1), fence.group(2), fence.group(3)
            body, j = [], i + 1
            while j < len(lines) and not lines[j].strip().startswith(ticks):
                body.append(lines[j][len(indent):] if lines[j].startswith(indent) else lines[j].lstrip())
                j += 1
            found.append(Block(i + 2, '\n'.join(body) + '\n', language, None))
            i, previous_blank = j + 1, False
            continue
        # An indented block: four spaces after a blank line, up to the
        # first line indented less (blank lines inside it kept).
        if previous_blank and line.startswith('    ') and line.strip():
            body, j = [], i
            while j < len(lines) and (lines[j].startswith('    ') or not lines[j].strip()):
                body.append(lines[j][4:])
                j += 1
            while body and not body[-1].strip():
                body.pop()
            found.append(Block(i + 1, '\n'.join(body) + '\n', '', None))
            i, previous_blank = j, True
            continue
        previous_blank = not line.strip()
        i += 1
    return found


def marked_blocks(source, page):
    """The page's blocks with their marks, and the table's lines for the page
    that name no block."""
    name = os.path.relpath(page, source)
    table = {k: v for k, v in marks().items() if k[0] == name}
    found = blocks(page)
    for b in found:
        b.mark = table.pop((name, b.first()), None)
    return found, sorted(first for _, first in table)


def expected_codes(text):
    """The exit code each command line expects (`# exit N` on its line)."""
    codes = []
    for line in text.split('\n'):
        m = re.search(r'#\s*exit\s+(\d+)\b', line)
        codes.append(int(m.group(1)) if m else 0)
    return codes


def mirror(source, build, work):
    """A folder that stands for the checkout: its top-level entries linked,
    `build` the build tree."""
    top = os.path.join(work, 'checkout')
    os.makedirs(top)
    for name in os.listdir(source):
        if name in ('build', '.git'):
            continue
        os.symlink(os.path.join(source, name), os.path.join(top, name))
    os.symlink(build, os.path.join(top, 'build'))
    return top


DRIVER = r'''
# One block after the other in this shell, as pasted: each command line's
# status is checked against what its comment expects.
docblock_failed=0
docblock_run() {  # FILE LINE EXPECTED...
  local file=$1 line=$2; shift 2
  local expected=("$@") n=0 rc
  echo "=== block at line $line"
  while IFS= read -r -d $'\0' command; do
    eval "$command"
    rc=$?
    if [ "$rc" -ne "${expected[$n]}" ]; then
      echo "=== FAILED: line $((line + ${offsets[$n]})) ended with $rc, not ${expected[$n]}: $command"
      docblock_failed=1
      return 1
    fi
    n=$((n + 1))
  done < "$file"
}
'''


def commands(text):
    """The block's commands: one per line, a line ending in a backslash joined
    to the next, with each command's line offset within the block."""
    out, offsets, current, start = [], [], [], 0
    for n, line in enumerate(text.rstrip('\n').split('\n')):
        if not current:
            start = n
        current.append(line)
        if line.endswith('\\'):
            continue
        command = '\n'.join(current)
        current = []
        if not command.strip() or command.lstrip().startswith('#'):
            continue
        out.append(command)
        offsets.append(start)
    if current:
        out.append('\n'.join(current))
        offsets.append(start)
    return out, offsets


def run(source, build, page):
    work = tempfile.mkdtemp(prefix='zuvo-docblocks.')
    try:
        top = mirror(source, build, work)
        home = os.path.join(work, 'home')
        tmp = os.path.join(work, 'tmp')
        os.makedirs(home)
        os.makedirs(tmp)
        script = [DRIVER]
        ran = 0
        found, stale = marked_blocks(source, page)
        for first in stale:
            print(f'{os.path.relpath(page, source)}: blocks.tsv names a block that is not on the page: {first}')
        for n, block in enumerate(found):
            kind = block.kind()
            where = f'{os.path.relpath(page, source)}:{block.line}'
            if kind == 'file':
                name = block.mark[1]
                with open(os.path.join(work, f'file-{n}'), 'w', encoding='utf-8') as f:
                    f.write(block.text)
                script.append(f'cp {work}/file-{n} {name!r}; echo "=== block at line {block.line}: the file {name}"')
                continue
            if kind != 'run':
                print(f'{where}: not run ({kind}{": " + block.mark[1] if block.mark else ""})')
                continue
            cmds, offsets = commands(block.text)
            codes = []
            for c in cmds:
                codes.append(expected_codes(c.split('\n')[-1])[0])
            with open(os.path.join(work, f'block-{n}'), 'wb') as f:
                f.write(b''.join(c.encode() + b'\0' for c in cmds))
            script.append(f'offsets=({" ".join(str(o) for o in offsets)})')
            script.append(f'docblock_run {work}/block-{n} {block.line} {" ".join(str(c) for c in codes)} || exit 1')
            ran += 1
        script.append('exit $docblock_failed')
        if stale:
            return 1
        env = {k: v for k, v in os.environ.items()
               if not k.startswith('ZUVO_') and k not in ('DISPLAY', 'WAYLAND_DISPLAY', 'XDG_RUNTIME_DIR')}
        env.update(HOME=home, TMPDIR=tmp, XDG_CONFIG_HOME=os.path.join(home, '.config'),
                   XDG_STATE_HOME=os.path.join(home, '.local', 'state'),
                   XDG_CACHE_HOME=os.path.join(home, '.cache'),
                   PATH=os.path.join(top, 'build', 'bin') + ':' + os.environ.get('PATH', '/usr/bin:/bin'))
        result = subprocess.run(['bash', '-c', '\n'.join(script)], cwd=top, env=env)
        left = leftovers(work)
        ok = result.returncode == 0 and not left
        print(f'{os.path.relpath(page, source)}: {ran} blocks run', 'ok' if ok else 'FAILED')
        return 0 if ok else 1
    finally:
        leftovers(work, 0)
        shutil.rmtree(work, ignore_errors=True)


def leftovers(work, grace=30):
    """Processes a block started in the work folder's machine roots and left
    running are ended (and named): nothing outlives the page's test. A
    process still ending (a service stopping) gets `grace` seconds first."""
    deadline = time.monotonic() + grace
    while running_in(work) and time.monotonic() < deadline:
        time.sleep(0.2)
    left = running_in(work)
    for pid, cmdline in left:
        print(f'left running, ended: {pid} {cmdline}')
        try:
            os.kill(pid, 9)
        except OSError:
            pass
    return left


def running_in(work):
    left = []
    for pid in os.listdir('/proc'):
        if not pid.isdigit() or int(pid) == os.getpid():
            continue
        try:
            with open(f'/proc/{pid}/environ', 'rb') as f:
                environ = f.read().split(b'\0')
            with open(f'/proc/{pid}/cmdline', 'rb') as f:
                cmdline = f.read().replace(b'\0', b' ').decode(errors='replace')
        except OSError:
            continue
        if any(e.startswith(b'ZUVO_ROOT=' + work.encode()) or e == b'HOME=' + work.encode() + b'/home'
               for e in environ):
            try:
                with open(f'/proc/{pid}/stat', encoding='utf-8', errors='replace') as f:
                    if f.read().rsplit(')', 1)[1].split()[0] == 'Z':
                        continue  # ended, not yet waited for by its parent
            except OSError:
                continue
            left.append((int(pid), cmdline))
    return left


def main():
    if len(sys.argv) >= 4 and sys.argv[1] == 'list':
        source = os.path.realpath(sys.argv[2])
        for page in sys.argv[3:]:
            found, stale = marked_blocks(source, os.path.realpath(page))
            for first in stale:
                print(f'{page}: stale line of blocks.tsv: {first}')
            for b in found:
                first = b.text.strip().split('\n')[0][:100]
                print(f'{page}:{b.line}: {b.kind()}{" (" + b.mark[1] + ")" if b.mark else ""} [{b.language}] {first}')
        return 0
    if len(sys.argv) == 5 and sys.argv[1] == 'run':
        return run(os.path.realpath(sys.argv[2]), os.path.realpath(sys.argv[3]), os.path.realpath(sys.argv[4]))
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == '__main__':
    sys.exit(main())

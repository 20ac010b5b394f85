#!/usr/bin/env python3
"""The extractor of DocBlocks on a page of its own: which blocks it finds,
how it runs them and what fails a page."""
import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))

PAGE = textwrap.dedent('''\
    # A page

    A paragraph.

        echo indented > indented.txt
        test -s indented.txt

    ```sh
    export SEEN=fenced
    false    # exit 1
    ```

    ```cpp
    int main() { return 0; }
    ```

    ```
    [ "$SEEN" = fenced ] && grep -q main program.cpp
    ```

    - a list item

          echo in a list >> indented.txt

        output that is no command
    ''')


class Extractor(unittest.TestCase):
    def setUp(self):
        self.source = tempfile.mkdtemp(prefix='zuvo-docblocks-test.')
        os.mkdir(os.path.join(self.source, 'build'))
        self.page = os.path.join(self.source, 'page.md')
        self.table = os.path.join(self.source, 'blocks.tsv')
        self.write(PAGE, 'page.md\tint main() { return 0; }\tfile\tprogram.cpp\n')

    def tearDown(self):
        subprocess.run(['rm', '-rf', self.source], check=False)

    def write(self, page, table):
        with open(self.page, 'w', encoding='utf-8') as f:
            f.write(page)
        with open(self.table, 'w', encoding='utf-8') as f:
            f.write(table)

    def run_tool(self, *args):
        env = dict(os.environ, ZUVO_DOCBLOCKS_TABLE=self.table)
        return subprocess.run([sys.executable, os.path.join(HERE, 'docblocks.py')] + list(args), env=env,
                              capture_output=True, text=True, timeout=120)

    def test_it_finds_fenced_and_indented_blocks_with_their_marks(self):
        r = self.run_tool('list', self.source, self.page)
        kinds = [line.split(': ', 1)[1].split(' [')[0] for line in r.stdout.splitlines()]
        self.assertEqual(kinds, ['run', 'run', 'file (program.cpp)', 'run', 'run'], r.stdout)

    def test_a_page_whose_commands_end_as_their_lines_say_passes(self):
        # The list item's block and the indented text after it are one block
        # of commands here: the text is marked as no command.
        self.write(PAGE, 'page.md\tint main() { return 0; }\tfile\tprogram.cpp\n'
                   'page.md\techo in a list >> indented.txt\tskip\tthe fixture\'s list\n')
        r = self.run_tool('run', self.source, os.path.join(self.source, 'build'), self.page)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertIn('3 blocks run ok', r.stdout)

    def test_a_command_that_fails_fails_the_page_naming_its_line(self):
        self.write(PAGE.replace('false    # exit 1', 'false'),
                   'page.md\tint main() { return 0; }\tfile\tprogram.cpp\n'
                   'page.md\techo in a list >> indented.txt\tskip\tthe fixture\'s list\n')
        r = self.run_tool('run', self.source, os.path.join(self.source, 'build'), self.page)
        self.assertEqual(r.returncode, 1)
        self.assertIn('FAILED: line 10 ended with 1, not 0: false', r.stdout)

    def test_a_table_line_that_names_no_block_fails_the_page(self):
        self.write(PAGE, 'page.md\tint main() { return 0; }\tfile\tprogram.cpp\n'
                   'page.md\techo in a list >> indented.txt\tskip\tthe fixture\'s list\n'
                   'page.md\tgone\tskip\ta block that was removed\n')
        r = self.run_tool('run', self.source, os.path.join(self.source, 'build'), self.page)
        self.assertEqual(r.returncode, 1)
        self.assertIn('blocks.tsv names a block that is not on the page: gone', r.stdout)


if __name__ == '__main__':
    unittest.main()

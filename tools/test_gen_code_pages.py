#!/usr/bin/python3
"""The committed code page tables are exactly what the generator makes."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.environ.get('QUARVEL_SOURCE') or os.path.dirname(
    os.path.dirname(os.path.abspath(__file__)))
GENERATOR = os.path.join(SOURCE, 'tools', 'gen_code_pages.py')
COMMITTED = os.path.join(SOURCE, 'text', 'code_page_tables.cpp')

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(SOURCE, 'tools'))
import gen_code_pages  # noqa: E402


class GeneratedTables(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix='quarvel-code-pages-')
        self.addCleanup(shutil.rmtree, self.folder)

    def test_committed_file_matches_the_generator(self):
        output = os.path.join(self.folder, 'code_page_tables.cpp')
        result = subprocess.run([sys.executable, GENERATOR, '--output', output],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                universal_newlines=True, timeout=120)
        self.assertEqual(0, result.returncode, result.stderr)
        with open(output, encoding='ascii') as generated:
            fresh = generated.read()
        with open(COMMITTED, encoding='ascii') as committed:
            current = committed.read()
        if fresh != current:
            fresh_lines = fresh.splitlines()
            current_lines = current.splitlines()
            for number, (a, b) in enumerate(zip(fresh_lines, current_lines), 1):
                if a != b:
                    self.fail('text/code_page_tables.cpp differs from the generator at line '
                              '%d:\n  committed: %s\n  generated: %s\nrun tools/gen_code_pages.py'
                              % (number, b, a))
            self.fail('text/code_page_tables.cpp has %d lines, the generator makes %d; '
                      'run tools/gen_code_pages.py' % (len(current_lines), len(fresh_lines)))

    def test_maps_follow_the_rules(self):
        for code_page, count in ((437, 422), (852, 384)):
            pairs = gen_code_pages.build_map(code_page)
            self.assertEqual(count, len(pairs))
            points = [code_point for code_point, _, _ in pairs]
            self.assertEqual(sorted(set(points)), points)
            by_point = {code_point: byte for code_point, byte, _ in pairs}
            self.assertEqual(0x84, by_point[0x00E4])
            self.assertEqual(0xC9, by_point[0x2554])
            self.assertEqual(0xFF, by_point[0x00A0])
            self.assertEqual(ord('A'), by_point[0x00C3])
            # A letter whose decomposition has two levels (U with diaeresis
            # and macron) still loses all its marks.
            self.assertEqual(ord('U'), by_point[0x01D5])
            for missing in (0x0131, 0x00D0, 0x1E00, 0x0080, 0xFFFD):
                self.assertNotIn(missing, by_point)
        map437 = dict((p, b) for p, b, _ in gen_code_pages.build_map(437))
        map852 = dict((p, b) for p, b, _ in gen_code_pages.build_map(852))
        self.assertEqual(0x94, map437[0x0151])
        self.assertEqual(0x8B, map852[0x0151])
        self.assertEqual(ord('c'), map437[0x0107])
        self.assertEqual(ord('S'), map437[0x0160])
        self.assertNotIn(0x0141, map437)
        self.assertEqual(ord('A'), map852[0x00C5])
        self.assertEqual(ord('n'), map852[0x00F1])
        self.assertEqual(0xD1, map852[0x0110])
        self.assertNotIn(0x0110, map437)

    def test_a_substitute_for_a_native_character_is_refused(self):
        symbols = gen_code_pages.SYMBOLS
        try:
            # The middle dot is a character of 437; listing it for both pages
            # would give it two bytes there.
            gen_code_pages.SYMBOLS = symbols + ((0x2E, (0x00B7,), (), ()),)
            with self.assertRaises(gen_code_pages.TableError):
                gen_code_pages.build_map(437)
        finally:
            gen_code_pages.SYMBOLS = symbols


if __name__ == '__main__':
    unittest.main()

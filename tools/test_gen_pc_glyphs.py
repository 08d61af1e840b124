#!/usr/bin/python3
"""The committed glyph tables are exactly what the generator writes."""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.environ.get("QUARVEL_SOURCE", os.path.join(HERE, ".."))
GENERATOR = os.path.join(SOURCE, "tools", "gen_pc_glyphs.py")
COMMITTED = os.path.join(SOURCE, "machine", "posix", "pc_glyph_tables.cpp")

sys.dont_write_bytecode = True


class GeneratedTablesTest(unittest.TestCase):
    def test_committed_file_matches_generator(self):
        with tempfile.TemporaryDirectory() as folder:
            fresh = os.path.join(folder, "pc_glyph_tables.cpp")
            subprocess.run([sys.executable, GENERATOR, "--output", fresh], check=True)
            with open(fresh, encoding="ascii") as f:
                expected = f.read()
        with open(COMMITTED, encoding="ascii") as f:
            committed = f.read()
        self.assertEqual(committed, expected,
                         "pc_glyph_tables.cpp differs from the generator's output; "
                         "run tools/gen_pc_glyphs.py")

    def test_upper_half_follows_the_codecs(self):
        sys.path.insert(0, os.path.join(SOURCE, "tools"))
        import gen_pc_glyphs
        # A few bytes whose glyphs differ between the two code pages.
        cases = [(437, 0x80, 0x00C7), (437, 0xB3, 0x2502), (437, 0xE1, 0x00DF),
                 (852, 0x85, 0x016F), (852, 0xA5, 0x0105), (852, 0xB3, 0x2502),
                 (437, 0x10, 0x25BA), (852, 0x1A, 0x2192), (437, 0x7F, 0x2302),
                 (737, 0x80, 0x0391), (737, 0xAA, 0x03C2), (866, 0xF1, 0x0451),
                 (857, 0x8D, 0x0131), (775, 0xD0, 0x0105), (855, 0x80, 0x0452),
                 (869, 0xD6, 0x03B1), (866, 0x10, 0x25BA),
                 # The bytes 857 and 869 leave without a character are blank.
                 (857, 0xD5, 0x0020), (869, 0x80, 0x0020)]
        for code_page, byte, point in cases:
            with self.subTest(code_page=code_page, byte=hex(byte)):
                self.assertEqual(gen_pc_glyphs.glyphs(code_page)[byte], point)


if __name__ == "__main__":
    unittest.main()

#!/usr/bin/python3
"""The committed code page tables are exactly what the generator makes."""

import os
import shutil
import subprocess
import sys
import tempfile
import unicodedata
import unittest

SOURCE = os.environ.get('QUARVEL_SOURCE') or os.path.dirname(
    os.path.dirname(os.path.abspath(__file__)))
GENERATOR = os.path.join(SOURCE, 'tools', 'gen_code_pages.py')
COMMITTED = os.path.join(SOURCE, 'text', 'code_page_tables.cpp')
COMMITTED_RESULTS = os.path.join(SOURCE, 'tests', 'unit', 'text', 'code_page_results.h')

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(SOURCE, 'tools'))
import gen_code_pages  # noqa: E402


class GeneratedTables(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix='quarvel-code-pages-')
        self.addCleanup(shutil.rmtree, self.folder)

    def test_committed_file_matches_the_generator(self):
        output = os.path.join(self.folder, 'code_page_tables.cpp')
        results = os.path.join(self.folder, 'code_page_results.h')
        result = subprocess.run([sys.executable, GENERATOR, '--output', output,
                                 '--results', results],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                universal_newlines=True, timeout=300)
        self.assertEqual(0, result.returncode, result.stderr)
        with open(results, encoding='ascii') as generated, \
                open(COMMITTED_RESULTS, encoding='ascii') as committed:
            self.assertEqual(generated.read(), committed.read(),
                             'tests/unit/text/code_page_results.h differs from the generator; '
                             'run tools/gen_code_pages.py')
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



def shown(code_page, text, steps):
    """The text as the program shows it, decoded back from the code page."""
    natives = gen_code_pages.fallback_natives(code_page)
    data = bytes(gen_code_pages.resolve(ord(ch), natives, steps) for ch in text)
    return data.decode('cp%d' % code_page)


class Fallbacks(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.steps = dict(gen_code_pages.build_steps())

    def test_real_text_on_each_page(self):
        cases = (
            (850, 'Tiếng Việt', 'Tiêng Viêt'),
            (866, 'Tiếng Việt', 'Tieng Viet'),
            (850, 'Đà Nẵng', 'Dà Nãng'),
            (737, 'Ἀθῆναι', 'Αθηναι'),
            (850, 'Ελλάδα', 'Ellada'),
            (866, 'Ἑλλάς', 'Ellas'),
            (775, 'Σωκράτης', 'Sōkratīs'),
            (850, 'Москва', 'Moskva'),
            (857, 'Щука, ёж', 'Suka, ëz'),
            (737, 'Жук', 'Zuk'),
            (775, 'Жучок', 'Žučok'),
            (857, 'Românește, țară', 'Româneşte, tara'),
            (866, 'Ștefan', 'Stefan'),
            (850, 'Işık, ħ, ł', 'Isık, h, l'),
            (850, 'Erdős', 'Erdös'),
            (866, '“quoted” — «ёлка»', '"quoted" - "ёлка"'),
            (855, 'Україна', 'Україна'),
            (866, 'Україна, Ґ', 'Україна, G'),
            (850, 'x ≠ y', 'x # y'),
            (850, 'θ 中', '? ?'),
        )
        for code_page, text, expected in cases:
            self.assertEqual(expected, shown(code_page, text, self.steps), (code_page, text))

    def test_no_letter_with_a_fallback_shows_a_question_mark(self):
        # Every Latin letter over an ASCII letter, and every Greek and
        # Cyrillic letter of the transliterations, reaches some byte on
        # every page (theta, chi and psi have no one-letter form).
        letters = gen_code_pages.transliteration()
        for code_page in gen_code_pages.FALLBACK_PAGES:
            natives = gen_code_pages.fallback_natives(code_page)
            missing = []
            for code_point in range(0x80, 0x10000):
                character = chr(code_point)
                if 0xD800 <= code_point < 0xE000:
                    continue
                base = unicodedata.normalize('NFD', character)[0]
                latin = (gen_code_pages.is_alphabet_letter(character)
                         and base in gen_code_pages.ASCII_LETTERS)
                if (latin or code_point in letters or ord(base) in letters) and \
                        gen_code_pages.resolve(code_point, natives, self.steps) == ord('?'):
                    missing.append('U+%04X' % code_point)
            self.assertEqual([], missing, code_page)

    def test_pages_of_old_keep_their_tables(self):
        # 437 and 852 never follow the shared fallbacks.
        for code_page, count in ((437, 422), (852, 384)):
            result = gen_code_pages.shown_by(code_page, self.steps)
            self.assertEqual(count, sum(1 for byte in result if byte != ord('?')))
            self.assertEqual(ord('?'), result[0x1EBF - 0x80])  # e circumflex acute

    def test_folds(self):
        cases = (
            (737, 'ά', 'Α'), (737, 'ς', 'Σ'), (737, 'σ', 'Σ'), (737, 'ϊ', 'Ι'),
            (869, 'ώ', 'Ω'), (866, 'ё', 'Е'), (866, 'Ё', 'Е'), (866, 'й', 'Й'),
            (855, 'ж', 'Ж'), (850, 'é', 'E'), (850, 'ø', 'Ø'), (850, 'ß', 'ß'),
            (857, 'ı', 'I'), (857, 'ğ', 'G'), (775, 'ą', 'A'), (866, '░', '░'),
        )
        for code_page, character, expected in cases:
            fold = gen_code_pages.build_wide_fold(code_page)
            byte = character.encode('cp%d' % code_page)[0]
            folded = bytes([fold[byte - 0x80]]).decode('cp%d' % code_page)
            self.assertEqual(expected, folded, (code_page, character))

    def test_a_chain_too_long_is_refused(self):
        most = gen_code_pages.MOST_STEPS
        try:
            gen_code_pages.MOST_STEPS = 2
            with self.assertRaises(gen_code_pages.TableError):
                gen_code_pages.build_steps()
        finally:
            gen_code_pages.MOST_STEPS = most


if __name__ == '__main__':
    unittest.main()

#!/usr/bin/python3
"""Builds the UTF-8 to code page tables of QUARVEL (text/code_page_tables.cpp).

Every pair comes from Python's own cp437/cp852 codecs and unicodedata, by the
rules below, so the tables can be checked against the published code pages
instead of being typed in by hand:

  1. native: every byte 0x80..0xFF maps from the character the code page
     puts there;
  2. bare letters: a Latin letter U+00C0..U+024F whose full canonical
     decomposition is an ASCII letter followed only by combining marks, and
     that the code page does not hold, maps to that ASCII letter;
  3. code page 437 only: the Hungarian letters with double acute take the
     bytes of the same letters with diaeresis (a closer likeness than the
     bare letter, so this wins over rule 2);
  4. a fixed list of symbol substitutes (spaces, dashes, quotes, arrows,
     heavy box lines and so on).

A substitute that collides with a character of rules 1 to 3 is an error: the
list would then say two things about one character.

Usage: gen_code_pages.py [--output PATH]   (default: text/code_page_tables.cpp
of the tree this script lives in)
"""

import argparse
import os
import sys
import unicodedata

CODE_PAGES = (437, 852)
EXPECTED_COUNTS = {437: 422, 852: 384}
# The code points the table of each map holds by place (CodePageMap::latin).
LATIN_FIRST = 0x00A0
LATIN_COUNT = 0x0180 - LATIN_FIRST

# Rule 3.
DOUBLE_ACUTE_437 = {0x0150: 0x99, 0x0151: 0x94, 0x0170: 0x9A, 0x0171: 0x81}

# Rule 4: (target byte, code points in both pages, only in 437, only in 852).
LIGHT_VERTICAL = 0xB3
LIGHT_HORIZONTAL = 0xC4
SYMBOLS = (
    (0x20, (0x2002, 0x2003, 0x2009, 0x200A, 0x202F), (), ()),
    (0x2D, (0x2010, 0x2011, 0x2013, 0x2014, 0x2212), (), ()),
    (0x27, (0x2018, 0x2019, 0x2032), (0x00B4,), ()),
    (0x2C, (0x201A,), (0x00B8,), ()),
    (0x22, (0x201C, 0x201D, 0x201E, 0x2033), (0x00A8, 0x02DD), ()),
    (0x3C, (0x2039,), (), (0x2264,)),
    (0x3E, (0x203A,), (), (0x2265,)),
    (0x7E, (), (), (0x2248,)),
    (0x2E, (0x2026,), (), (0x00B7,)),
    (ord('c'), (0x00A9,), (), ()),
    (ord('r'), (0x00AE,), (), ()),
    (ord('T'), (0x2122,), (), ()),
    (ord('#'), (0x2260,), (), ()),
    (ord('x'), (), (0x00D7,), ()),
    (0x07, (0x2022,), (), ()),
    (0x1B, (0x2190,), (), ()),
    (0x18, (0x2191,), (), ()),
    (0x1A, (0x2192, 0x21D2), (), ()),
    (0x19, (0x2193,), (), ()),
    (0x1D, (0x2194,), (), ()),
    (0x1E, (0x25B2,), (), ()),
    (0x1F, (0x25BC,), (), ()),
    (0x10, (0x25B6, 0x25BA), (), ()),
    (0x11, (0x25C0, 0x25C4), (), ()),
    (ord('v'), (0x2713, 0x2714), (), ()),
    (ord('x'), (0x2717, 0x2718), (), ()),
    (LIGHT_VERTICAL,
     (0x2503, 0x2506, 0x2507, 0x250A, 0x250B, 0x251D, 0x2520, 0x2523, 0x2525,
      0x2528, 0x252B, 0x253D, 0x253E, 0x2549, 0x254A, 0x254E, 0x254F),
     (), (0x255E, 0x255F, 0x2561, 0x2562)),
    (LIGHT_HORIZONTAL,
     (0x2501, 0x2504, 0x2505, 0x2508, 0x2509, 0x252F, 0x2530, 0x2533, 0x2537,
      0x2538, 0x253B, 0x2540, 0x2541, 0x2547, 0x2548, 0x254C, 0x254D),
     (), (0x2564, 0x2565, 0x2567, 0x2568)),
)

ASCII_LETTERS = frozenset('ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz')


class TableError(Exception):
    pass


def native_characters(code_page):
    """Byte -> Unicode character of the code page's upper half."""
    codec = 'cp%d' % code_page
    return {byte: bytes([byte]).decode(codec) for byte in range(0x80, 0x100)}


def bare_letter(character):
    """The ASCII letter under an accented Latin letter, or None."""
    if not unicodedata.category(character).startswith('L'):
        return None
    decomposed = unicodedata.normalize('NFD', character)
    if len(decomposed) < 2 or decomposed[0] not in ASCII_LETTERS:
        return None
    if not all(unicodedata.category(mark) == 'Mn' for mark in decomposed[1:]):
        return None
    return decomposed[0]


def build_map(code_page):
    """Sorted list of (code point, byte, rule) of one code page."""
    pairs = {}

    def add(code_point, byte, rule):
        if code_point in pairs:
            raise TableError('cp%d: U+%04X given by rule %s and by rule %s'
                             % (code_page, code_point, pairs[code_point][1], rule))
        pairs[code_point] = (byte, rule)

    for byte, character in native_characters(code_page).items():
        add(ord(character), byte, 'native')

    special = DOUBLE_ACUTE_437 if code_page == 437 else {}
    for code_point, byte in special.items():
        add(code_point, byte, 'double acute')

    for code_point in range(0x00C0, 0x0250):
        if code_point in pairs:
            continue
        letter = bare_letter(chr(code_point))
        if letter is not None:
            add(code_point, ord(letter), 'bare letter')

    for byte, common, only437, only852 in SYMBOLS:
        for code_point in common + (only437 if code_page == 437 else only852):
            add(code_point, byte, 'symbol')

    result = sorted((code_point, byte, rule) for code_point, (byte, rule) in pairs.items())
    if len(result) != EXPECTED_COUNTS[code_page]:
        raise TableError('cp%d: %d pairs instead of %d'
                         % (code_page, len(result), EXPECTED_COUNTS[code_page]))
    return result


def build_fold(code_page):
    """The search form of each byte 0x80..0xFF: the bare capital letter of an
    accented Latin letter, the byte itself for everything else."""
    fold = []
    for byte, character in sorted(native_characters(code_page).items()):
        folded = byte
        if unicodedata.category(character).startswith('L'):
            decomposed = unicodedata.normalize('NFD', character)
            if len(decomposed) > 1 and decomposed[0] in ASCII_LETTERS:
                folded = ord(decomposed[0].upper())
        fold.append(folded)
    return fold


def describe(code_point, byte):
    name = unicodedata.name(chr(code_point), 'U+%04X' % code_point)
    return '%s -> %s' % (name.lower(), describe_byte(byte))


def describe_byte(byte):
    if 0x20 <= byte < 0x7F:
        return "'%s'" % chr(byte)
    return '0x%02X' % byte


def render():
    lines = [
        '// Generated by tools/gen_code_pages.py from Python\'s cp437 and cp852',
        '// codecs and unicodedata.  Do not edit: change the generator and run it',
        '// again (a test fails when this file and the generator disagree).',
        '#include "text/code_page.h"',
        '',
        'namespace {',
        '',
    ]
    counts = {}
    for code_page in CODE_PAGES:
        everything = build_map(code_page)
        # The letters of Latin-1 and Latin Extended-A, the most of all text
        # after ASCII, are looked up by their place in a table of bytes;
        # the rest by a search of the sorted pairs.
        latin = {code_point: byte for code_point, byte, _ in everything
                 if LATIN_FIRST <= code_point < LATIN_FIRST + LATIN_COUNT}
        lines.append('// U+%04X..U+%04X of code page %d; \'?\' where it has no character.'
                     % (LATIN_FIRST, LATIN_FIRST + LATIN_COUNT - 1, code_page))
        lines.append('const uint8_t latin%d[%d] = {' % (code_page, LATIN_COUNT))
        for row in range(0, LATIN_COUNT, 8):
            cells = ', '.join('0x%02X' % latin.get(LATIN_FIRST + row + k, ord('?'))
                              for k in range(8))
            lines.append('    %s,  // U+%04X' % (cells, LATIN_FIRST + row))
        lines.append('};')
        lines.append('')
        pairs = [pair for pair in everything if pair[0] not in latin]
        counts[code_page] = len(pairs)
        lines.append('const CodePagePair pairs%d[] = {' % code_page)
        for code_point, byte, rule in pairs:
            lines.append('    {0x%04X, 0x%02X},  // %s (%s)'
                         % (code_point, byte, describe(code_point, byte), rule))
        lines.append('};')
        lines.append('static_assert(sizeof pairs%d / sizeof pairs%d[0] == %d, "pair count");'
                     % (code_page, code_page, len(pairs)))
        lines.append('')
    lines.append('static_assert(CodePageMap::latinFirst == 0x%04X && CodePageMap::latinCount == %d,'
                 % (LATIN_FIRST, LATIN_COUNT))
    lines.append('              "the tables by place start and end where the maps say");')
    lines.append('')
    lines.append('} // namespace')
    lines.append('')
    for code_page in CODE_PAGES:
        lines.append('const CodePageMap codePageMap%d = {pairs%d, %d, latin%d};'
                     % (code_page, code_page, counts[code_page], code_page))
    lines.append('')
    for code_page in CODE_PAGES:
        fold = build_fold(code_page)
        lines.append('// Bytes 0x80..0xFF of code page %d as the contents search compares them.'
                     % code_page)
        lines.append('const uint8_t searchFold%d[128] = {' % code_page)
        for row in range(0, 128, 8):
            cells = ', '.join('0x%02X' % value for value in fold[row:row + 8])
            lines.append('    %s,  // 0x%02X' % (cells, 0x80 + row))
        lines.append('};')
        lines.append('')
    return '\n'.join(lines)


def default_output():
    here = os.path.dirname(os.path.abspath(__file__))
    return os.path.join(os.path.dirname(here), 'text', 'code_page_tables.cpp')


def main(arguments):
    parser = argparse.ArgumentParser(description='Generate text/code_page_tables.cpp.')
    parser.add_argument('--output', default=default_output(),
                        help='file to write (default: %(default)s)')
    options = parser.parse_args(arguments)
    try:
        text = render()
    except TableError as error:
        print('gen_code_pages.py: %s' % error, file=sys.stderr)
        return 1
    with open(options.output, 'w', encoding='ascii', newline='\n') as output:
        output.write(text)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))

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

The other DOS code pages (850, 737, 857, 866, 775, 855, 869) hold their own
characters the same way, and reach the rest through one chain of fallbacks
shared by all of them (a step from a character to a likelier one, followed
until the code page has it):

  a. a letter readers of its language take for it ("\u0219" as "\u015f",
     "\u0151" as "\u00f6", "\u0127" as "h");
  b. the same letter with one combining mark fewer ("\u1ebf" to "\u00ea" to
     "e");
  c. Greek in the ISO 843 transliteration, Cyrillic in ISO 9, both one letter
     for one letter (the Latin letter then follows its own chain);
  d. the symbol substitutes of rule 4.

Where nothing is left the character is '?'.  The two code pages of old keep
their tables as they were, and so every text reads as it did.

Usage: gen_code_pages.py [--output PATH] [--results PATH]   (default: text/code_page_tables.cpp
of the tree this script lives in)
"""

import argparse
import os
import sys
import unicodedata

CODE_PAGES = (437, 852)
# The code pages with the shared fallbacks, in the order the program lists them.
FALLBACK_PAGES = (850, 737, 857, 866, 775, 855, 869)
ALL_PAGES = (437, 850, 852, 737, 857, 866, 775, 855, 869)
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
    characters = {}
    for byte in range(0x80, 0x100):
        # 857 and 869 leave a few bytes without a character.
        try:
            characters[byte] = bytes([byte]).decode(codec)
        except UnicodeDecodeError:
            pass
    return characters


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


# Fallback (a): letters readers of the language take for the one the code
# page lacks: Romanian comma below as the cedilla Turkish and older fonts
# have, Hungarian double acute as the diaeresis, and letters with a stroke,
# which have no decomposition, as the letter under the stroke.
TAKEN_FOR = {
    0x0218: 0x015E, 0x0219: 0x015F, 0x021A: 0x0162, 0x021B: 0x0163,
    0x0150: 0x00D6, 0x0151: 0x00F6, 0x0170: 0x00DC, 0x0171: 0x00FC,
    0x0110: 0x0044, 0x0111: 0x0064, 0x0126: 0x0048, 0x0127: 0x0068,
    0x0141: 0x004C, 0x0142: 0x006C, 0x00D8: 0x004F, 0x00F8: 0x006F,
    0x0166: 0x0054, 0x0167: 0x0074, 0x0131: 0x0069, 0x0180: 0x0062,
    0x0197: 0x0049, 0x0268: 0x0069, 0x01B5: 0x005A, 0x01B6: 0x007A,
}

# Fallback (c), Greek: ISO 843, letter for letter.  Theta, chi and psi are
# two letters there and have no one-letter form, so they stay without one.
GREEK = {
    'α': 'a', 'β': 'v', 'γ': 'g', 'δ': 'd', 'ε': 'e', 'ζ': 'z', 'η': '\u012b',
    'ι': 'i', 'κ': 'k', 'λ': 'l', 'μ': 'm', 'ν': 'n', 'ξ': 'x', 'ο': 'o',
    'π': 'p', 'ρ': 'r', 'σ': 's', 'ς': 's', 'τ': 't', 'υ': 'y', 'φ': 'f',
    'ω': '\u014d',
}

# Fallback (c), Cyrillic: ISO 9, one Latin letter for each Cyrillic one; a
# Latin letter of two code points there (g with grave, l with circumflex)
# is its bare letter here.
CYRILLIC = {
    'а': 'a', 'б': 'b', 'в': 'v', 'г': 'g', 'д': 'd', 'е': 'e', 'ж': 'ž',
    'з': 'z', 'и': 'i', 'й': 'j', 'к': 'k', 'л': 'l', 'м': 'm', 'н': 'n',
    'о': 'o', 'п': 'p', 'р': 'r', 'с': 's', 'т': 't', 'у': 'u', 'ф': 'f',
    'х': 'h', 'ц': 'c', 'ч': 'č', 'ш': 'š', 'щ': 'ŝ', 'ъ': '\u02ba', 'ы': 'y',
    'ь': '\u02b9', 'э': 'è', 'ю': 'û', 'я': 'â', 'ё': 'ë', 'є': 'ê', 'і': 'ì',
    'ї': 'ï', 'ґ': 'g', 'ў': 'ŭ', 'ђ': 'đ', 'ј': 'ǰ', 'љ': 'l', 'њ': 'n',
    'ћ': 'ć', 'џ': 'd', 'ѓ': 'ǵ', 'ќ': 'ḱ', 'ѕ': 'ẑ',
}

# Fallback (d) beyond rule 4: what one page lacks and another has.
MORE_SYMBOLS = {
    0x00B4: 0x27, 0x00B8: 0x2C, 0x00A8: 0x22, 0x02DD: 0x22, 0x2264: 0x3C,
    0x2265: 0x3E, 0x2248: 0x7E, 0x00B7: 0x2E, 0x00D7: 0x78, 0x2012: 0x2D,
    0x2015: 0x2D, 0x2007: 0x20, 0x2008: 0x20, 0x205F: 0x20, 0x201B: 0x27,
    0x201F: 0x22, 0x00AB: 0x22, 0x00BB: 0x22, 0x02BA: 0x22, 0x02B9: 0x27,
    0x255E: LIGHT_VERTICAL, 0x255F: LIGHT_VERTICAL, 0x2561: LIGHT_VERTICAL,
    0x2562: LIGHT_VERTICAL, 0x2564: LIGHT_HORIZONTAL, 0x2565: LIGHT_HORIZONTAL,
    0x2567: LIGHT_HORIZONTAL, 0x2568: LIGHT_HORIZONTAL,
}

# A pair of code point and byte in a 16-bit build.
PAIR_BYTES = 3


def is_latin_place(code_point):
    return LATIN_FIRST <= code_point < LATIN_FIRST + LATIN_COUNT


# The longest chain the program follows; a longer one is an error here.
MOST_STEPS = 6


def transliteration():
    """Code point -> code point of the Greek and Cyrillic letters, both cases."""
    steps = {}
    for table in (GREEK, CYRILLIC):
        for small, latin in table.items():
            steps[ord(small)] = ord(latin)
            capital = small.upper()
            if len(capital) == 1 and capital != small and ord(capital) not in steps:
                latin_capital = unicodedata.normalize('NFC', latin.upper())
                if len(latin_capital) > 1:
                    # j with caron has no capital of one code point.
                    latin_capital = latin_capital[0]
                steps[ord(capital)] = ord(latin_capital)
    return steps


def is_alphabet_letter(character):
    """A letter of the scripts the code pages carry; a kana or a Devanagari
    letter with its mark dropped is still one no code page has."""
    name = unicodedata.name(character, '')
    return (unicodedata.category(character).startswith('L')
            and name.split(' ')[0] in ('LATIN', 'GREEK', 'CYRILLIC'))


def one_mark_fewer(character):
    """The letter with one combining mark fewer, or None.  The last mark goes
    first, unless another one leaves a letter of Latin-1 or Latin Extended-A,
    which far more code pages hold, Latin-1 before the other (Vietnamese e
    with dot below and circumflex is e with circumflex, not e with dot below)."""
    decomposed = unicodedata.normalize('NFD', character)
    if len(decomposed) < 2 or decomposed == character:
        return None
    if not all(unicodedata.combining(mark) for mark in decomposed[1:]):
        return None
    candidates = []
    for place in range(len(decomposed) - 1, 0, -1):
        composed = unicodedata.normalize('NFC', decomposed[:place] + decomposed[place + 1:])
        if len(composed) == 1:
            candidates.append(composed)
    if not candidates:
        return unicodedata.normalize('NFD', character)[0]
    for limit in (0x0100, LATIN_FIRST + LATIN_COUNT):
        for composed in candidates:
            if ord(composed) < limit:
                return composed
    return candidates[0]


def build_steps():
    """Sorted list of (code point, next code point) of the shared chain."""
    steps = {}
    letters = transliteration()
    symbols = dict(MORE_SYMBOLS)
    for byte, common, only437, only852 in SYMBOLS:
        for code_point in common + only437 + only852:
            symbols.setdefault(code_point, byte)
    for code_point in range(0x80, 0x10000):
        if 0xD800 <= code_point < 0xE000:
            continue
        character = chr(code_point)
        if code_point in TAKEN_FOR:
            steps[code_point] = TAKEN_FOR[code_point]
        elif code_point in letters:
            steps[code_point] = letters[code_point]
        elif code_point in symbols:
            steps[code_point] = symbols[code_point]
        elif len(unicodedata.normalize('NFD', character)) == 1 and \
                unicodedata.normalize('NFD', character) != character:
            # The Ohm sign is omega, the Kelvin sign K, whatever block they
            # were given.
            steps[code_point] = ord(unicodedata.normalize('NFD', character))
        elif is_alphabet_letter(character) and one_mark_fewer(character) is not None:
            steps[code_point] = ord(one_mark_fewer(character))
    for code_point in steps:
        seen = [code_point]
        while seen[-1] in steps:
            seen.append(steps[seen[-1]])
            if len(seen) > MOST_STEPS + 1:
                raise TableError('U+%04X: a chain of more than %d fallbacks'
                                 % (code_point, MOST_STEPS))
    # A step that shows nothing on any code page is left out: whatever led
    # to it shows '?' as well, with it or without it.
    natives = [fallback_natives(code_page) for code_page in FALLBACK_PAGES]
    useful = {code_point: following for code_point, following in steps.items()
              if any(resolve(code_point, page, steps) != ord('?') for page in natives)}
    return sorted(useful.items())


def resolve(code_point, natives, steps):
    """The byte the program shows for a code point on a page with fallbacks."""
    for _ in range(MOST_STEPS + 1):
        if code_point < 0x80:
            return code_point
        if code_point in natives:
            return natives[code_point]
        if code_point not in steps:
            break
        code_point = steps[code_point]
    return ord('?')


def fallback_natives(code_page):
    return {ord(character): byte for byte, character in native_characters(code_page).items()}


def shown_by(code_page, steps=None):
    """Code point -> byte for every code point U+0080..U+FFFF, as the
    program shows it."""
    if code_page in CODE_PAGES:
        pairs = {code_point: byte for code_point, byte, _ in build_map(code_page)}
        return [pairs.get(code_point, ord('?')) for code_point in range(0x80, 0x10000)]
    steps = dict(build_steps()) if steps is None else steps
    natives = fallback_natives(code_page)
    return [resolve(code_point, natives, steps) for code_point in range(0x80, 0x10000)]


def build_wide_fold(code_page):
    """The search form of each byte 0x80..0xFF of a page with fallbacks: the
    capital of the letter without its marks (final sigma as sigma, Cyrillic
    yo as ye), as ASCII when it is an ASCII letter, else as the page's own
    byte when the page has it; the byte itself for everything else."""
    characters = native_characters(code_page)
    natives = fallback_natives(code_page)
    fold = []
    for byte in range(0x80, 0x100):
        folded = byte
        character = characters.get(byte)
        if character is not None and unicodedata.category(character).startswith('L'):
            base = unicodedata.normalize('NFD', character)
            # Short i is a letter of its own to a Russian reader.
            if character in 'йЙ' or not all(unicodedata.combining(m) for m in base[1:]):
                base = character
            capital = base[0].upper()
            if len(capital) == 1:
                if capital in ASCII_LETTERS:
                    folded = ord(capital)
                elif ord(capital) in natives:
                    folded = natives[ord(capital)]
        fold.append(folded)
    return fold


def crc32(data):
    import zlib
    return zlib.crc32(bytes(data)) & 0xFFFFFFFF


def describe(code_point, byte):
    name = unicodedata.name(chr(code_point), 'U+%04X' % code_point)
    return '%s -> %s' % (name.lower(), describe_byte(byte))


def describe_byte(byte):
    if 0x20 <= byte < 0x7F:
        return "'%s'" % chr(byte)
    return '0x%02X' % byte


def render():
    lines = [
        '// Generated by tools/gen_code_pages.py from Python\'s DOS code page',
        '// codecs and unicodedata.  Do not edit: change the generator and run it',
        '// again (a test fails when this file and the generator disagree).',
        '#include "text/code_page.h"',
        '',
        '#include "base/portability.h"',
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
    steps = build_steps()
    step_map = dict(steps)
    lines.append('// The fallbacks of the code pages after the first two: each step leads from a')
    lines.append('// character to a likelier one, followed until the code page has it.')
    lines.append('const CodePageStep fallbackSteps[] QUARVEL_FAR_TABLE = {')
    for code_point, following in steps:
        lines.append('    {0x%04X, 0x%04X},  // %s -> %s'
                     % (code_point, following, unicodedata.name(chr(code_point), '?').lower(),
                        unicodedata.name(chr(following), 'U+%04X' % following).lower()))
    lines.append('};')
    lines.append('static_assert(sizeof fallbackSteps / sizeof fallbackSteps[0] == %d, "step count");'
                 % len(steps))
    lines.append('')
    latin_of = {}
    for code_page in FALLBACK_PAGES:
        natives = fallback_natives(code_page)
        pairs = sorted(natives.items())
        outside = [pair for pair in pairs if not is_latin_place(pair[0])]
        # The table by place where it costs fewer bytes than the pairs it
        # replaces; a page of few Latin letters finds them among its pairs.
        if LATIN_COUNT + PAIR_BYTES * len(outside) < PAIR_BYTES * len(pairs):
            latin_of[code_page] = 'latin%d' % code_page
            pairs = outside
            lines.append('// U+%04X..U+%04X of code page %d, fallbacks followed; \'?\' where none'
                         % (LATIN_FIRST, LATIN_FIRST + LATIN_COUNT - 1, code_page))
            lines.append('// leads.')
            lines.append('const uint8_t latin%d[%d] QUARVEL_FAR_TABLE = {'
                         % (code_page, LATIN_COUNT))
            for row in range(0, LATIN_COUNT, 8):
                cells = ', '.join('0x%02X' % resolve(LATIN_FIRST + row + k, natives, step_map)
                                  for k in range(8))
                lines.append('    %s,  // U+%04X' % (cells, LATIN_FIRST + row))
            lines.append('};')
            lines.append('')
        else:
            latin_of[code_page] = 'nullptr'
        counts[code_page] = len(pairs)
        lines.append('const CodePagePair pairs%d[] QUARVEL_FAR_TABLE = {' % code_page)
        for code_point, byte in pairs:
            lines.append('    {0x%04X, 0x%02X},  // %s'
                         % (code_point, byte, describe(code_point, byte)))
        lines.append('};')
        lines.append('')
    lines.append('static_assert(CodePageMap::latinFirst == 0x%04X && CodePageMap::latinCount == %d,'
                 % (LATIN_FIRST, LATIN_COUNT))
    lines.append('              "the tables by place start and end where the maps say");')
    lines.append('static_assert(CodePageMap::mostSteps == %d, "the longest chain of fallbacks");'
                 % MOST_STEPS)
    lines.append('')
    lines.append('} // namespace')
    lines.append('')
    for code_page in CODE_PAGES:
        lines.append('const CodePageMap codePageMap%d = {pairs%d, %d, latin%d, nullptr};'
                     % (code_page, code_page, counts[code_page], code_page))
    lines.append('')
    for code_page in FALLBACK_PAGES:
        lines.append('const FarCodePage farCodePage%d = {pairs%d, %d, %s, fallbackSteps, %d};'
                     % (code_page, code_page, counts[code_page], latin_of[code_page], len(steps)))
        lines.append('const CodePageMap codePageMap%d = {nullptr, 0, nullptr, &farCodePage%d};'
                     % (code_page, code_page))
    lines.append('')
    for code_page in CODE_PAGES + FALLBACK_PAGES:
        fold = build_fold(code_page) if code_page in CODE_PAGES else build_wide_fold(code_page)
        lines.append('// Bytes 0x80..0xFF of code page %d as the contents search compares them.'
                     % code_page)
        lines.append('const uint8_t searchFold%d[128]%s = {'
                     % (code_page, '' if code_page in CODE_PAGES else ' QUARVEL_FAR_TABLE'))
        for row in range(0, 128, 8):
            cells = ', '.join('0x%02X' % value for value in fold[row:row + 8])
            lines.append('    %s,  // 0x%02X' % (cells, 0x80 + row))
        lines.append('};')
        lines.append('')
    lines.append('const CodePageTables codePageTables[%d] = {' % len(ALL_PAGES))
    for code_page in ALL_PAGES:
        lines.append('    {%d, &codePageMap%d, searchFold%d},' % (code_page, code_page, code_page))
    lines.append('};')
    lines.append('')
    return '\n'.join(lines)


def render_results():
    """The test's figures of what every code point U+0080..U+FFFF shows."""
    steps = dict(build_steps())
    lines = [
        '// Generated by tools/gen_code_pages.py.  Do not edit: the CRC-32 of the',
        '// byte each code point U+0080..U+FFFF shows in each code page, and how',
        '// many of them show something other than \'?\'.',
        '#ifndef QUARVEL_TESTS_UNIT_TEXT_CODE_PAGE_RESULTS_H',
        '#define QUARVEL_TESTS_UNIT_TEXT_CODE_PAGE_RESULTS_H',
        '',
        '#include <stdint.h>',
        '',
        'struct CodePageResult {',
        '    uint16_t codePage;',
        '    uint32_t crc;',
        '    uint32_t shown;',
        '};',
        '',
        '// One line for each code page, as the generator writes it.',
        '// clang-format off',
        'const CodePageResult codePageResults[] = {',
    ]
    for code_page in ALL_PAGES:
        shown = shown_by(code_page, steps)
        lines.append('    {%d, 0x%08Xu, %d},' % (code_page, crc32(shown),
                                                   sum(1 for byte in shown if byte != 0x3F)))
    lines += ['};', '// clang-format on', '', '#endif', '']
    return '\n'.join(lines)


def default_output():
    here = os.path.dirname(os.path.abspath(__file__))
    return os.path.join(os.path.dirname(here), 'text', 'code_page_tables.cpp')


def default_results():
    here = os.path.dirname(os.path.abspath(__file__))
    return os.path.join(os.path.dirname(here), 'tests', 'unit', 'text', 'code_page_results.h')


def main(arguments):
    parser = argparse.ArgumentParser(description='Generate text/code_page_tables.cpp.')
    parser.add_argument('--output', default=default_output(),
                        help='file to write (default: %(default)s)')
    parser.add_argument('--results', default=default_results(),
                        help='the test\'s figures to write (default: %(default)s)')
    options = parser.parse_args(arguments)
    try:
        text = render()
        results = render_results()
    except TableError as error:
        print('gen_code_pages.py: %s' % error, file=sys.stderr)
        return 1
    with open(options.output, 'w', encoding='ascii', newline='\n') as output:
        output.write(text)
    with open(options.results, 'w', encoding='ascii', newline='\n') as output:
        output.write(results)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))

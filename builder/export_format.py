"""What a QUARVEL export looks like on disk, and the limits of its reader.

The builder writes these files; every number below is a buffer size or a
table size of the DOS reader, so a file that passes these checks reads back
exactly as it was written.
"""

import sys
import unicodedata
import zlib

FORMAT_VERSION = 1
# WIKI.INI gives the CRC-32 and size of each language's FILES.LST on a line
# such as FILES_EN=1A2B3C4D 1234; the key is optional for the reader.
LIST_CHECK_KEY = "FILES_"

MAX_LANGUAGES = 8              # slots in the reader's descriptor
MAX_LANGUAGE_CODE = 3          # characters per language code
MAX_INI_BYTES = 511            # WIKI.INI is read into 512 bytes
MAX_INI_VALUE_BYTES = 47       # and each value into 48
MAX_PAGES = 600                # entries of the page index
MAX_INDEX_BYTES = 39999        # INDEX.TXT buffer of 40000 bytes
# FILES.LST is read into 20504 bytes (603 lines of the longest form, CR LF
# ends included); a list that fills all 20503 of them cannot be told from a
# longer one, so the reader refuses it.
MAX_FILE_LIST_BYTES = 20502
# Readers with a list buffer of 16 KB keep the first 16383 bytes of FILES.LST; a page
# whose line ends past them is one they cannot fetch.
EVERY_READER_FILE_LIST_BYTES = 16383
MAX_PAGE_NUMBER = 65535        # page numbers are 16-bit, 0 is never a page
MAX_TITLE_BYTES = 79           # the page reader keeps 79 bytes of TITLE=
MAX_URL_BYTES = 127            # and 127 of URL=
MAX_LINK_TARGET_BYTES = 159    # link targets are fetched into 160 bytes
MAX_BODY_LINE_BYTES = 399      # body lines are read into 400 bytes
MAX_PAGE_LINES = 6000          # lines the reader records per page
SCREEN_COLUMNS = 79            # text columns the page screen shows
WRAP_COLUMNS = 78              # paragraphs are wrapped one short of that
MAX_ROUTE_BYTES = 100          # fits a DOS command line after "SHOW "
MAX_UNSIGNED_32 = 4294967295
# The most of a page's source that the builder reads: twice the text that the lines the
# reader shows can hold, which leaves room for markup.  More would cost memory and time
# in proportion without a line more on the reader's screen.
MAX_SOURCE_CHARACTERS = 2 * MAX_PAGE_LINES * SCREEN_COLUMNS

STYLE_CODES = "123bchipqrt"    # styles with their own colours
CODE_STYLE = b"\x01"
CODE_LINK = b"\x02"
CODE_LINK_END_NUMBER = b"\x03"
CODE_LINK_END = b"\x04"


def cut_message(length):
    return ("the page's text is %d characters, more than the %d lines that the reader shows "
            "can hold: it is read up to this line, and the rest is left out"
            % (length, MAX_PAGE_LINES))


def page_file_name(number):
    return "P%07u.TXT" % number


def crc32(data):
    return zlib.crc32(data) & 0xFFFFFFFF


class Report:
    """Collects what is wrong with the source, with file and line."""

    def __init__(self, stream=None):
        self.stream = stream if stream is not None else sys.stderr
        self.errors = 0
        self.warnings = 0

    def _say(self, kind, where, line, message):
        place = where or "source"
        if line:
            place = "%s:%d" % (place, line)
        self.stream.write("%s: %s: %s\n" % (place, kind, message))

    def error(self, where, line, message):
        self.errors += 1
        self._say("error", where, line, message)

    def warning(self, where, line, message):
        self.warnings += 1
        self._say("warning", where, line, message)


# The reader turns UTF-8 into code page 437 or 852 and shows a '?' for what
# neither page has.  These are the substitutes it knows besides the native
# characters and the Latin letters it strips of their accents.
_SUBSTITUTES = set(
    "\u2002\u2003\u2009\u200a\u202f\u2010\u2011\u2013\u2014\u2212"
    "\u2018\u2019\u2032\u00b4\u201a\u00b8\u201c\u201d\u201e\u2033\u00a8\u02dd"
    "\u2039\u2264\u203a\u2265\u2248\u2026\u00b7\u00a9\u00ae\u2122\u2260\u00d7"
    "\u2022\u2190\u2191\u2192\u21d2\u2193\u2194\u25b2\u25bc\u25b6\u25ba"
    "\u25c0\u25c4\u2713\u2714\u2717\u2718\ufeff"
    "\u2503\u2506\u2507\u250a\u250b\u251d\u2520\u2523\u2525\u2528\u252b"
    "\u253d\u253e\u2549\u254a\u254e\u254f\u255e\u255f\u2561\u2562"
    "\u2501\u2504\u2505\u2508\u2509\u252f\u2530\u2533\u2537\u2538\u253b"
    "\u2540\u2541\u2547\u2548\u254c\u254d\u2564\u2565\u2567\u2568"
    "\u0150\u0151\u0170\u0171")


def reader_can_show(ch):
    """True when code page 437 or 852 shows the character as something other than '?'."""
    point = ord(ch)
    if point < 0x80:
        return True
    if point > 0xFFFF:
        return False
    if ch in _SUBSTITUTES:
        return True
    for code_page in ("cp437", "cp852"):
        try:
            ch.encode(code_page)
            return True
        except UnicodeEncodeError:
            pass
    if 0xC0 <= point <= 0x24F:
        parts = unicodedata.normalize("NFD", ch)
        if (len(parts) > 1 and ord(parts[0]) < 0x80 and parts[0].isalpha()
                and all(unicodedata.combining(mark) for mark in parts[1:])):
            return True
    return False

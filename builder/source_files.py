"""The files of a wiki source folder: their names, their lines, and the rule that every web
address of a page follows, whoever reads the page."""

import re

from page_model import decode_text


CONFIG_NAME = "wiki.conf"
NUMBERS_NAME = "NUMBERS.TXT"
GENERATION_NAME = "GENERATION.TXT"
PAGE_SUFFIX = ".txt"

ROUTE = re.compile(r"/(?:[A-Za-z0-9._~-]+(?:/[A-Za-z0-9._~-]+)*)?$")


def read_lines(path, display, report):
    """The lines of a UTF-8 text file without their ends, or None."""
    try:
        with open(path, "rb") as handle:
            data = handle.read()
    except OSError as problem:
        report.error(display, 0, "cannot read: %s" % problem.strerror)
        return None
    text, bad = decode_text(data)
    if bad is not None:
        report.error(display, bad[0], "not UTF-8 text (byte 0x%02X)" % bad[1])
        return None
    lines = re.split(r"\r\n|\r|\n", text)
    if lines and lines[-1] == "":
        lines.pop()
    return lines


def check_address(page, line, address, limit, what, report, allow_empty=False):
    if not address and allow_empty:
        return True
    if not all(0x21 <= ord(ch) <= 0x7E for ch in address):
        report.error(page.display, line, "%s %r: use printable ASCII without blanks "
                     "(percent-encode the rest); the reader shows it unconverted" % (what, address))
        return False
    if len(address) > limit:
        report.error(page.display, line, "%s is %d characters: the reader keeps %d"
                     % (what, len(address), limit))
        return False
    return True

"""The builder's model of a wiki, which every reader of wiki sources fills.

A source page (from a folder of page files, or converted from another
wiki) is a SourcePage; the wiki's name, languages and web address are a
Config; the files of one language folder, built or read back from an
export, are a LanguageExport.  With them stand the few text rules that the
builder and the importers must apply alike.  This module sits below all of
them and imports none.
"""

import re
import unicodedata

import export_format as fmt

LANGUAGE_CODE = re.compile(r"[A-Za-z]{1,%d}$" % fmt.MAX_LANGUAGE_CODE)
WEB_TARGET = re.compile(r"(?:[A-Za-z][A-Za-z0-9+.-]*://|mailto:)\S")
PAGE_FILE = re.compile(r"P\d{7}\.TXT$")


# ---------------------------------------------------------------- text

def decode_text(data):
    """The UTF-8 text of a file's bytes, without a byte-order mark, and None;
    or, when a byte is no UTF-8, the text with such bytes replaced and the
    (line, byte) of the first."""
    if data.startswith(b"\xef\xbb\xbf"):
        data = data[3:]
    try:
        return data.decode("utf-8"), None
    except UnicodeDecodeError as problem:
        line = data[:problem.start].count(b"\n") + 1
        return data.decode("utf-8", "replace"), (line, data[problem.start])


def cut_source(text, limit=fmt.MAX_SOURCE_CHARACTERS):
    """The text cut at a line end where it surely makes more lines than the reader shows,
    or at limit characters (inside the line when the first line is longer), and the
    number of the first line not read whole; 0 when the text is read whole.

    A line makes as many screen lines as its width needs; lines of a sign or two (table
    rows' marks, fences) and empty ones count for none.  The count runs a tenth over
    the reader's lines, for markup that shows nothing."""
    if len(text) <= fmt.MAX_PAGE_LINES * fmt.SCREEN_COLUMNS // 2:
        return text, 0
    wanted = fmt.MAX_PAGE_LINES + fmt.MAX_PAGE_LINES // 10
    shown = 0
    position = 0
    number = 1
    while position < len(text):
        end = text.find("\n", position)
        end = len(text) if end < 0 else end
        if end + 1 > limit:
            break
        size = end - position
        if size >= 3:
            shown += (size + fmt.WRAP_COLUMNS - 1) // fmt.WRAP_COLUMNS
        position = end + 1
        number += 1
        if shown >= wanted and position < len(text):
            return text[:position], number
    if position >= len(text):
        return text, 0
    if position == 0:
        return text[:limit], 1
    return text[:position], number


def compose(text):
    """Letters and their combining marks as one character where Unicode has one (NFC):
    the reader's code pages have "ž", not "z" and a caron."""
    return unicodedata.normalize("NFC", text)


def language_code(text):
    """The code of a language in capitals, or None when it is no code the reader takes."""
    return text.upper() if text and LANGUAGE_CODE.match(text) else None


def search_fold(text):
    """Text as the reader's search compares it: letters in capitals, accents left out."""
    out = []
    for ch in text:
        base = unicodedata.normalize("NFD", ch)[0]
        out.append(base.upper() if base.isascii() and base.isalpha() else ch)
    return "".join(out)


def web_template(template, language, route):
    return template.replace("{lang}", language.lower()).replace("{route}", route)


# ---------------------------------------------------------------- the model

class Config:
    """What wiki.conf says, or an import gives in its place."""

    def __init__(self, name="wiki", languages=None, web="", site_name=""):
        self.name = name
        self.languages = languages if languages is not None else []
        self.web = web
        # The name the readers show in their title bar: only a name that the wiki gives
        # itself (a dump's <sitename>, or --name), so that other exports look as before.
        self.site_name = site_name


class SourcePage:
    """One source page file: its header fields (value, line) and its body."""

    def __init__(self, display, language):
        self.display = display
        self.language = language
        self.fields = {}
        self.body = []
        self.body_line = 1
        self.updated = 0
        self.also = []
        # Pages of the same order stand by this key, then by route.
        self.sort_key = ""
        # The body is cut where its lines pass this many characters, at the start of a
        # block (an imported page is cut in the wiki's own text instead).
        self.read_limit = fmt.MAX_SOURCE_CHARACTERS

    def value(self, key, default=None):
        entry = self.fields.get(key)
        return entry[0] if entry else default

    def line(self, key):
        entry = self.fields.get(key)
        return entry[1] if entry else 0

    @property
    def route(self):
        return self.value("route")

    @property
    def title(self):
        return self.value("title")


class LanguageExport:
    """One language folder of an export, as built or as read back from the output."""

    def __init__(self, code):
        self.code = code
        self.files = []             # (name, bytes), INDEX.TXT first
        self.page_count = 0


class Alias:
    """A contents line of its own for another name of a page (a redirect): it has a route
    and a title, and opens the page it names."""

    def __init__(self, title, route, target):
        self.title = title
        self.route = route
        self.target = target
        self.sort_key = search_fold(title)

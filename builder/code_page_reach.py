"""What the export's readers can show, whatever code page each of them runs in.

A reader shows a page in one DOS code page and falls back, for a character its page
lacks, to the same letter with fewer accents, to Greek and Cyrillic spelt in Latin
letters, and to a few symbols it spells out.  So a character reaches some reader when
one of the code pages readers use has it, or has its letter with fewer marks, or when
it is Greek or Cyrillic.  What reaches none of them shows as '?' on every screen; a
page mostly made of such letters would be rows of '?' that no one can tell apart."""

import re
import unicodedata

import export_format as fmt

CODE_PAGES = ("437", "850", "852", "737", "857", "866")
_CODECS = tuple("cp" + page for page in CODE_PAGES)

# Scripts that readers on Latin code pages see transliterated.
_SPELT_IN_LATIN = ("GREEK", "CYRILLIC")

# Names of scripts whose Unicode character names do not start with the script's name.
_SCRIPT_WORDS = {"CJK": "Chinese characters (Han)", "IDEOGRAPHIC": "Chinese characters (Han)",
                 "HIRAGANA": "Japanese kana", "KATAKANA": "Japanese kana",
                 "HANGUL": "Korean (Hangul)"}

# A page is mostly in scripts no reader carries when more than this share of its
# letters reach none: a few words of Chinese in a German page are not the page.
MOST = 0.5

# Markup the builder adds around text (styles, link targets) holds Latin letters that
# are no part of what a person reads.
_MARKUP = re.compile(r"\{[0-9a-z]+:|\[\[?[^\]|\s]*\||\]\([^)\s]*\)|<[^>]*>|https?://\S+")


def _encoded(ch):
    for codec in _CODECS:
        try:
            ch.encode(codec)
            return True
        except UnicodeEncodeError:
            pass
    return False


def reaches_a_reader(ch):
    """True when at least one of the readers' code pages shows the character as itself,
    with fewer accents, or spelt in Latin letters."""
    point = ord(ch)
    if point < 0x80:
        return True
    if point > 0xFFFF:
        return False
    if fmt.reader_can_show(ch) or _encoded(ch):
        return True
    if unicodedata.name(ch, "").split(" ", 1)[0] in _SPELT_IN_LATIN:
        return True
    parts = unicodedata.normalize("NFD", ch)
    base, marks = parts[0], parts[1:]
    if not marks or not all(unicodedata.combining(mark) for mark in marks):
        return False
    # One mark dropped at a time, the last first, as the reader drops them.
    for kept in range(len(marks) - 1, -1, -1):
        fewer = unicodedata.normalize("NFC", base + marks[:kept])
        if len(fewer) == 1 and (ord(fewer) < 0x80 or _encoded(fewer)):
            return True
    return False


def script_name(ch):
    """The name of a character's script as a person would say it."""
    words = unicodedata.name(ch, "").split()
    for word in words:
        if word in _SCRIPT_WORDS:
            return _SCRIPT_WORDS[word]
    if not words:
        return "U+%04X" % ord(ch)
    return words[0].capitalize()


def readable_text(text):
    """The text without the markup the builder writes around it."""
    return _MARKUP.sub(" ", text)


class ScriptShare:
    """The letters of some text: how many reach no reader, and in which scripts."""

    def __init__(self):
        self.letters = 0
        self.unreached = 0
        self.scripts = {}

    def add(self, text):
        for ch in readable_text(text):
            if not unicodedata.category(ch).startswith("L"):
                continue
            self.letters += 1
            if not reaches_a_reader(ch):
                self.unreached += 1
                name = script_name(ch)
                self.scripts[name] = self.scripts.get(name, 0) + 1
        return self

    def merge(self, other):
        """This share and another's, as of their texts together."""
        self.letters += other.letters
        self.unreached += other.unreached
        for name, count in other.scripts.items():
            self.scripts[name] = self.scripts.get(name, 0) + count
        return self

    def mostly_unreached(self):
        return self.letters > 0 and self.unreached > MOST * self.letters

    def script(self):
        """The script most of the unreached letters are in (the first named on a tie)."""
        return max(sorted(self.scripts), key=lambda name: self.scripts[name])

    def percent(self):
        return 100 * self.unreached // self.letters

    def describe(self, what, whose):
        """what ("the page is"), then the script and its share of whose ("its") letters."""
        return ("%s mostly %s (%d %% of %s letters), which none of the code pages of the "
                "export's readers (%s) carries" % (what, self.script(), self.percent(), whose,
                                                    ", ".join(CODE_PAGES)))


class UnreachedTally:
    """The characters of one language that reach no reader, counted by page, for one
    warning about the whole language instead of one per page."""

    SHOWN_CHARACTERS = 8
    SHOWN_PAGES = 3

    def __init__(self):
        self.characters = {}        # character -> times
        self.pages = {}             # page -> times

    def add(self, page, texts):
        for text in texts:
            for ch in text:
                if not reaches_a_reader(ch):
                    self.characters[ch] = self.characters.get(ch, 0) + 1
                    self.pages[page] = self.pages.get(page, 0) + 1

    def warning(self):
        """The warning's text, or None when every character reaches a reader."""
        if not self.characters:
            return None
        times = sum(self.characters.values())
        ranked = sorted(self.characters, key=lambda ch: (-self.characters[ch], ch))
        hit = sorted(self.pages, key=lambda page: (-self.pages[page], page))
        characters = ", ".join("U+%04X %r %d" % (ord(ch), ch, self.characters[ch])
                               for ch in ranked[:self.SHOWN_CHARACTERS])
        pages = ", ".join("%s %d" % (page, self.pages[page]) for page in hit[:self.SHOWN_PAGES])
        return ("%d character%s that none of the code pages of the export's readers (%s) "
                "shows, %d time%s in %d page%s, show as '?' on every reader: %s%s; most in %s%s"
                % (len(ranked), "" if len(ranked) == 1 else "s", ", ".join(CODE_PAGES),
                   times, "" if times == 1 else "s", len(hit), "" if len(hit) == 1 else "s",
                   characters, " ..." if len(ranked) > self.SHOWN_CHARACTERS else "",
                   pages, " ..." if len(hit) > self.SHOWN_PAGES else ""))


# A link of the builder's markup to a page: [[/route]] or [[/route|text]].
_LINKED = re.compile(r"\[\[(/[^\]|#\s]*)")


def page_share(page):
    """The script share of a page's title and text (its comment lines aside)."""
    share = ScriptShare().add(page.value("title") or "")
    for line in page.body:
        if not line.startswith("%%"):
            share.add(line)
    return share


def language_left_out(where, what, shares, report):
    """True, with a warning at where, when the pages of a language, given by their shares
    and described as what ("the pages of ZH are"), are mostly in scripts no reader carries."""
    whole = ScriptShare()
    for share in shares:
        whole.merge(share)
    if not whole.mostly_unreached():
        return False
    report.warning(where, 0, "%s: the language is left out, not exported as pages of '?'"
                   % whole.describe(what, "their"))
    return True


def page_left_out(display, share, report):
    report.warning(display, 0, "%s: it is left out, not exported as a page of '?'"
                   % share.describe("the page is", "its"))


def leave_out_unreadable_pages(pages, report, shares=None):
    """Pages (by language) mostly in scripts no reader carries, and that no page leads to,
    are left out; one that a page links to, or that is another's parent, stays with a
    warning, for leaving it out would break the pages that lead to it."""
    wanted = {"/"}
    for listed in pages.values():
        for page in listed:
            wanted.add(page.value("parent"))
            for line in page.body:
                wanted.update(_LINKED.findall(line))
    for code in list(pages):
        kept = []
        for page in pages[code]:
            share = shares[code][page.display] if shares else page_share(page)
            if not share.mostly_unreached():
                kept.append(page)
            elif page.route in wanted:
                kept.append(page)
                report.warning(page.display, 0, "%s: it shows as '?' on every reader, and it "
                               "stays because another page leads to it" % share.describe(
                                   "the page is", "its"))
            else:
                page_left_out(page.display, share, report)
        pages[code] = kept

"""What the importers of other wiki formats share.

An importer turns a wiki of another kind (a MediaWiki dump, a folder of
Markdown files) into pages of the builder's own model: a title, a route, a
date, a web address and a body in the builder's source markup.  The
converters describe a page as blocks of styled spans; the Emitter below
lays them out in that markup, escaped so that nothing in the wiki's text
can act as markup, and within the limits of the reader, so that the
builder accepts whatever a wiki holds.  The export folder itself keeps
the page numbers and the generation, because it is the one place that
every language's run shares.
"""

import hashlib
import os
import re
import unicodedata
import urllib.parse
import zlib

import export_format as fmt
from export_markup import BodyRenderer
from page_model import (PAGE_FILE, WEB_TARGET, Config, LanguageExport, SourcePage, compose,
                        cut_source, search_fold)

INDENT_STEP = 4
MAX_INDENT = 32
MAX_LIST_DEPTH = 12     # the deepest list level indented: its items start at column 24


class MissingLibrary(Exception):
    """A Python module that one input format needs is not installed."""


def need_module(name, package, what):
    try:
        return __import__(name)
    except ImportError:
        raise MissingLibrary("reading %s needs the Python module %s, which is not installed: "
                             "install the Debian package %s (apt-get install %s)"
                             % (what, name, package, package))


# ---------------------------------------------------------------- text

def clean_text(text):
    """Wiki text as the reader can take it: no control or invisible format characters,
    letters and their marks composed."""
    out = []
    for ch in text:
        point = ord(ch)
        if ch in "\t\n\r\x0b\x0c\x85\u2028\u2029":
            out.append(" ")
        elif point < 0x20 or 0x7F <= point < 0xA0:
            continue
        elif unicodedata.category(ch) in ("Cf", "Cs", "Co", "Cn"):
            continue
        else:
            out.append(ch)
    return compose("".join(out))


def cut_utf8(text, limit):
    """The longest start of text that is at most limit bytes of UTF-8."""
    data = text.encode("utf-8")
    if len(data) <= limit:
        return text
    return data[:limit].decode("utf-8", "ignore")


def unshowable(texts):
    found = []
    for text in texts:
        for ch in text:
            if ch not in found and not fmt.reader_can_show(ch):
                found.append(ch)
    return found


# ---------------------------------------------------------------- routes and addresses

_SPELLED = {"ß": "ss", "æ": "ae", "Æ": "AE", "ø": "o", "Ø": "O", "đ": "d", "Đ": "D",
            "ł": "l", "Ł": "L", "œ": "oe", "Œ": "OE", "þ": "th", "Þ": "Th", "ı": "i"}


def route_base(name, blank):
    """The route of a page name, in the characters a route takes, and whether nothing was lost."""
    wanted = "/" + name.replace(" ", blank)
    pieces = []
    for ch in unicodedata.normalize("NFKD", name):
        if unicodedata.combining(ch):
            continue
        if ch in _SPELLED:
            pieces.append(_SPELLED[ch])
        elif ch in " _":
            pieces.append(blank)
        elif ch == "/" or (ch.isascii() and (ch.isalnum() or ch in ".~-")):
            pieces.append(ch)
    parts = []
    for part in "".join(pieces).split("/"):
        part = re.sub(r"([_-])[_-]+", r"\1", part).strip("_-")
        if part:
            parts.append(part)
    route = "/" + "/".join(parts)
    if len(route) > fmt.MAX_ROUTE_BYTES - 8:
        route = route[:fmt.MAX_ROUTE_BYTES - 8].rstrip("/")
    return route, route == wanted


def name_hash(name):
    return hashlib.sha1(name.encode("utf-8")).hexdigest()[:6]


def assign_routes(names, blank):
    """A distinct route for every page name.  A name that its route spells exactly keeps
    it; names that only come near it (accents, signs, length) get a short mark of their
    own, which does not depend on the other pages, so routes stay as they were."""
    bases = {name: route_base(name, blank) for name in names}
    claims = {}
    for name, (route, exact) in bases.items():
        claims.setdefault(route, []).append(name)
    routes = {}
    for route, claimants in claims.items():
        for name in claimants:
            exact = bases[name][1]
            if exact or (len(claimants) == 1 and route != "/"):
                routes[name] = route
            else:
                routes[name] = (route.rstrip("/") + "~" + name_hash(name)) if route != "/" \
                    else "/~" + name_hash(name)
    return routes


def check_web(address):
    """A web address as the reader takes it (printable ASCII), or None."""
    # Brackets and bars are encoded: the builder's link markup ends at "]]" and "|".
    address = urllib.parse.quote(address, safe="!#$%&'()*+,-./:;=?@_~")
    if len(address) > fmt.MAX_LINK_TARGET_BYTES or not WEB_TARGET.match(address):
        return None
    return address


# ---------------------------------------------------------------- spans and blocks

class Span:
    """A stretch of text with one style (None: the block's own) and one link target."""

    __slots__ = ("text", "style", "link")

    def __init__(self, text, style=None, link=None):
        self.text = text
        self.style = style
        self.link = link


BREAK = Span("\n")      # a line break inside a block


def is_break(span):
    return span is BREAK


def plain(spans):
    return "".join(" " if is_break(s) else s.text for s in spans)


def tidy(spans):
    """Blanks as one blank, none at the ends or around breaks; empty spans dropped."""
    out = []
    for span in spans:
        if is_break(span):
            while out and not is_break(out[-1]) and out[-1].text.endswith(" "):
                out[-1] = Span(out[-1].text.rstrip(" "), out[-1].style, out[-1].link)
                if not out[-1].text:
                    out.pop()
            if out:
                out.append(BREAK)
            continue
        text = re.sub(r"\s+", " ", clean_text(span.text))
        if out and (is_break(out[-1]) or out[-1].text.endswith(" ")):
            text = text.lstrip(" ")
        elif not out:
            text = text.lstrip(" ")
        if text:
            out.append(Span(text, span.style, span.link))
    while out and (is_break(out[-1]) or not out[-1].text.strip()):
        out.pop()
    if out:
        last = out[-1]
        out[-1] = Span(last.text.rstrip(" "), last.style, last.link)
    return out


class Block:
    """heading (level), para, item (depth, mark), term and indent (depth), quote (a list
    of paragraphs), pre (lines), table (rows of (header, cells), alignments), rule."""

    def __init__(self, kind, line, spans=None, **fields):
        self.kind = kind
        self.line = line
        self.spans = spans if spans is not None else []
        self.level = fields.get("level", 1)
        self.depth = fields.get("depth", 0)
        self.mark = fields.get("mark", "-")
        self.paragraphs = fields.get("paragraphs", [])
        self.lines = fields.get("lines", [])
        self.rows = fields.get("rows", [])
        self.alignments = fields.get("alignments", [])
        self.gap = fields.get("gap", False)     # a list item that starts another list


# ---------------------------------------------------------------- markup

_ESCAPE = set("\\*_=`{}[]|")
_LINE_START = set("=>%-*|`0123456789#")


def escape(text, table=False):
    out = []
    for ch in text:
        if ch in _ESCAPE or (table and ch in "-:"):
            out.append("\\")
        out.append(ch)
    return "".join(out)


def start_line(line):
    if line and line[0] in _LINE_START:
        return "\\" + line
    return line


def span_markup(spans, table=False, hard_blanks=False):
    """Builder markup for spans; links and styles as {x:...} and [[target|text]]."""
    out = []
    k = 0
    while k < len(spans):
        span = spans[k]
        if is_break(span):
            out.append("\\\n")
            k += 1
            continue
        group = [span]
        while (k + len(group) < len(spans) and not is_break(spans[k + len(group)])
               and spans[k + len(group)].link == span.link):
            group.append(spans[k + len(group)])
        k += len(group)
        inner = "".join(_styled(s, table, hard_blanks) for s in group)
        if span.link and "".join(s.text for s in group).strip():
            if group[-1].text.endswith("]"):
                # "]]" ends the link: a closing bracket of the text must not touch it.
                inner = "{%s:%s}" % (group[-1].style or "0", inner)
            out.append("[[%s|%s]]" % (span.link, inner))
        else:
            out.append(inner)
    return "".join(out)


def _styled(span, table, hard_blanks):
    text = escape(span.text, table)
    if hard_blanks:
        text = text.replace(" ", "\\ ")
    if span.style:
        return "{%s:%s}" % (span.style, text)
    return text


def wrap_spans(spans, width, indent=0, hanging=None):
    """Spans in lines of at most width columns: a list of lines, each a list of spans."""
    hanging = indent if hanging is None else hanging
    words = []          # each a list of spans, or BREAK
    current = []
    for span in spans:
        if is_break(span):
            if current:
                words.append(current)
            words.append(BREAK)
            current = []
            continue
        pieces = span.text.split(" ")
        for n, piece in enumerate(pieces):
            if n > 0 and current:
                words.append(current)
                current = []
            if piece:
                current.append(Span(piece, span.style, span.link))
    if current:
        words.append(current)
    lines = []
    line = []
    used = indent
    room = width

    def flush():
        nonlocal line, used
        lines.append((hanging if lines else indent, line))
        line = []
        used = hanging

    for word in words:
        if word is BREAK:
            flush()
            continue
        size = sum(len(s.text) for s in word)
        if line and used + 1 + size > room:
            flush()
        while used + size > room and room > used:
            # A word longer than the line is cut where the line ends.
            cut, rest, fit = [], [], room - used
            for s in word:
                if fit >= len(s.text):
                    cut.append(s)
                    fit -= len(s.text)
                elif fit > 0:
                    cut.append(Span(s.text[:fit], s.style, s.link))
                    rest.append(Span(s.text[fit:], s.style, s.link))
                    fit = 0
                else:
                    rest.append(s)
            if line:
                flush()
                continue
            line.extend(cut)
            flush()
            word = rest
            size = sum(len(s.text) for s in word)
        if not word:
            continue
        if line:
            last = line[-1]
            line.append(Span(" ", last.style if last.style == word[0].style else None,
                             last.link if last.link == word[0].link else None))
            used += 1
        line.extend(word)
        used += size
    if line:
        flush()
    return lines


class MeasureContext:
    """Stands in for the builder's page context while a block is tried out."""

    def __init__(self):
        self.problems = []
        self.numbers = {}

    def link(self, target, line):
        # Every target its own number, as on the page, of the most digits one can have.
        number = self.numbers.setdefault(target, fmt.MAX_PAGE_NUMBER - len(self.numbers))
        return number, target

    def error(self, line, message):
        self.problems.append(message)

    def warning(self, line, message):
        pass


class Emitter:
    """Blocks to builder markup lines, each with the source line it came from."""

    def __init__(self, warn):
        self.warn = warn
        self.lines = []
        self.sources = []
        self.wrapped_pre = 0
        self.wide_tables = 0
        self.simplified = 0

    def add(self, text, line):
        self.lines.append(text)
        self.sources.append(line)

    def emit(self, blocks):
        previous = None
        for block in blocks:
            markup = self._try(block)
            if not markup:
                continue
            listish = ("item", "term", "indent")
            if self.lines and (block.gap or not (previous in listish and block.kind in listish)):
                self.add("", block.line)
            elif previous in ("term", "indent") and block.kind in ("term", "indent") and \
                    not block.gap:
                # Lines of one paragraph to the builder: a break keeps them apart.
                self.lines[-1] += "\\"

            for text in markup:
                self.add(text, block.line)
            previous = block.kind
        if self.wrapped_pre:
            self.warn(0, "%d preformatted line%s wider than the screen's %d columns %s "
                      "wrapped" % (self.wrapped_pre, "" if self.wrapped_pre == 1 else "s",
                                   fmt.SCREEN_COLUMNS,
                                   "was" if self.wrapped_pre == 1 else "were"))
        return self.lines, self.sources

    def _try(self, block):
        """The block's markup, tried with the builder's own renderer: a block whose lines
        would not fit the reader's line buffer is given again without styles and links."""
        markup = self._markup(block, False)
        if markup and not self._fits(markup):
            self.warn(block.line, "its styles and links would make a page line longer than "
                      "the reader's %d bytes: they are left out there" % fmt.MAX_BODY_LINE_BYTES)
            markup = self._markup(block, True)
            if not self._fits(markup):
                markup = []
        return markup

    def _fits(self, markup):
        context = MeasureContext()
        lines = "\n".join(markup).split("\n")
        rendered = BodyRenderer(context).render(lines, 1)
        return not context.problems and all(len(data) <= fmt.MAX_BODY_LINE_BYTES
                                            for data, _ in rendered)

    def _markup(self, block, bare):
        def spans_of(spans):
            spans = tidy(spans)
            if bare:
                spans = [s if is_break(s) else Span(s.text) for s in spans]
            return spans

        kind = block.kind
        if kind == "heading":
            spans = spans_of(block.spans)
            if not spans:
                return []
            return ["=" * min(max(block.level, 1), 3) + " " + span_markup(spans).replace(
                "\\\n", " ")]
        if kind == "para":
            return self._lines(spans_of(block.spans), "")
        if kind == "item":
            spans = spans_of(block.spans) or [Span(" ")]
            lead = "  " * min(block.depth, MAX_LIST_DEPTH)
            mark = block.mark if block.mark == "-" or len(block.mark) <= 4 else "-"
            text = span_markup(spans)
            parts = text.split("\\\n")
            first = lead + mark + " " + parts[0]
            return [first + ("\\" if len(parts) > 1 else "")] + [
                lead + "   " + start_line(part) + ("\\" if n + 2 < len(parts) else "")
                for n, part in enumerate(parts[1:])]
        if kind in ("term", "indent"):
            spans = spans_of(block.spans)
            if kind == "term":
                spans = [s if is_break(s) else Span(s.text, s.style or "b", s.link)
                         for s in spans]
            indent = min(block.depth * INDENT_STEP, MAX_INDENT)
            return self._indented(spans, indent)
        if kind == "quote":
            out = []
            for paragraph in block.paragraphs:
                spans = spans_of(paragraph)
                if not spans:
                    continue
                if out:
                    out.append(">")
                out.extend("> " + part for part in span_markup(spans).split("\n"))
            return out
        if kind == "pre":
            return self._pre(block.lines)
        if kind == "rule":
            return ["----"]
        if kind == "table":
            return self._table(block, bare)
        raise ValueError(kind)

    def _lines(self, spans, prefix):
        if not spans:
            return []
        return [start_line(part) for part in span_markup(spans).split("\n")]

    def _indented(self, spans, indent):
        if not spans:
            return []
        width = fmt.WRAP_COLUMNS
        out = []
        for lead, line in wrap_spans(spans, width, indent):
            text = "\\ " * lead + start_line(span_markup(line))
            out.append(text)
        return [text + "\\" for text in out[:-1]] + out[-1:]

    def _pre(self, lines):
        out = ["```"]
        width = fmt.WRAP_COLUMNS
        for line in lines:
            text = clean_text(line.expandtabs(8)).rstrip()
            pieces = [text[k:k + width] for k in range(0, len(text), width)] or [""]
            if len(pieces) > 1:
                self.wrapped_pre += 1
            for piece in pieces:
                # A line that reads ``` would end the block.
                out.append(" " + piece if piece.rstrip() == "```" else piece)
        out.append("```")
        return out

    def _table(self, block, bare):
        rows = []
        for header, cells in block.rows:
            flat = []
            for cell in cells:
                spans = tidy([Span(" ") if is_break(s) else s for s in cell])
                if bare:
                    spans = [Span(s.text) for s in spans]
                flat.append(spans)
            rows.append((header, flat))
        rows = [row for row in rows if row[1]]
        if not rows:
            return []
        columns = max(len(cells) for _, cells in rows)
        widths = [0] * columns
        for _, cells in rows:
            for c, spans in enumerate(cells):
                widths[c] = max(widths[c], len(plain(spans)))
        if sum(widths) + 3 * columns + 1 <= fmt.SCREEN_COLUMNS:
            return self._framed(rows, columns, block.alignments)
        return self._listed(rows, block.line)

    def _framed(self, rows, columns, alignments):
        out = []
        lead = 0
        while lead < len(rows) and rows[lead][0]:
            lead += 1
        for k, (header, cells) in enumerate(rows):
            pieces = [span_markup(spans, table=True) for spans in cells]
            pieces += [""] * (columns - len(pieces))
            if header and k >= lead:
                pieces = ["{b:%s}" % piece if piece else piece for piece in pieces]
            out.append("| " + " | ".join(pieces) + " |")
            if k + 1 == lead and lead < len(rows):
                out.append("|" + "|".join(_rule_cell(alignments[c] if c < len(alignments)
                                                     else None) for c in range(columns)) + "|")
        return out

    def _listed(self, rows, line):
        """A table too wide for the screen: each row on lines of its own, cells one after
        another, the lines that a row needs more of indented."""
        self.warn(line, "a table wider than the screen's %d columns: its rows are shown one "
                  "after another" % fmt.SCREEN_COLUMNS)
        out = ["----"]
        for header, cells in rows:
            spans = []
            for c, cell in enumerate(cells):
                if c:
                    spans.append(Span(" \u2502 ", "t"))
                if header:
                    cell = [Span(s.text, "b", s.link) for s in cell]
                spans.extend(cell or [Span("-")])
            for lead, text in wrap_spans(spans, fmt.WRAP_COLUMNS, 0, 2):
                out.append("\\ " * lead + start_line(span_markup(text)) + "\\")
        out[-1] = out[-1][:-1]
        out.append("----")
        return out


def _rule_cell(alignment):
    return {"right": "---:", "center": ":--:"}.get(alignment, "---")


# ---------------------------------------------------------------- imported pages

class ImportedPage(SourcePage):
    """A page of another wiki in the builder's page model."""

    def __init__(self, display, language, title, route, updated, url, body, sources,
                 order=None):
        SourcePage.__init__(self, display, language)
        self.read_limit = None     # cut in the wiki's own text, before it was parsed
        self.fields = {"title": (title, 0), "route": (route, 0), "updated": (str(updated), 0),
                       "url": (url, 0)}
        if order is not None:
            self.fields["order"] = (str(order), 0)
        self.body = body
        self.sources = sources
        self.updated = updated
        self.sort_key = search_fold(title)


class ImportReport(fmt.Report):
    """Messages about an imported page name the line of the wiki's own text."""

    def __init__(self, stream=None):
        super().__init__(stream)
        self.pages = {}

    def _say(self, kind, where, line, message):
        page = self.pages.get(where)
        if page is not None and line:
            k = line - page.body_line
            line = page.sources[k] if 0 <= k < len(page.sources) else 0
        super()._say(kind, where, line, message)


# ---------------------------------------------------------------- the export folder

def read_export_descriptor(output):
    """The languages and the wiki's name of the export in the output folder; None for the
    languages when there is none."""
    path = os.path.join(output, "WIKI.INI")
    try:
        with open(path, "rb") as handle:
            text = handle.read(4096).decode("utf-8", "replace")
    except OSError:
        return None, ""
    languages = []
    name = ""
    for line in text.splitlines():
        key, equals, value = line.partition("=")
        if equals and key.strip().upper() == "LANGUAGES":
            languages += [code.upper() for code in re.split(r"[,\s]+", value.strip()) if code]
        elif equals and key.strip().upper() == "NAME":
            name = value.strip()
            if len(name) > 1 and name[0] == name[-1] == '"':
                name = name[1:-1]
    return languages, name


def read_kept_language(output, code, report):
    folder = os.path.join(output, code)
    kept = LanguageExport(code)
    where = os.path.join(output, code)
    try:
        with open(os.path.join(folder, "FILES.LST"), "rb") as handle:
            listing = handle.read()
        for line in listing.decode("ascii").splitlines():
            fields = line.split()
            if len(fields) != 3:
                raise ValueError("a line of FILES.LST is not checksum, size, name")
            crc, size, name = int(fields[0], 16), int(fields[1]), fields[2]
            if name != "INDEX.TXT" and not PAGE_FILE.match(name):
                raise ValueError("FILES.LST lists %s" % name)
            with open(os.path.join(folder, name), "rb") as handle:
                data = handle.read()
            if len(data) != size or (zlib.crc32(data) & 0xFFFFFFFF) != crc:
                raise ValueError("%s is not the file FILES.LST lists" % name)
            kept.files.append((name, data))
            if name == "INDEX.TXT":
                # A line whose two numbers agree is another name of a page, not a page.
                kept.page_count = len([ln for ln in data.split(b"\n") if ln.strip() and
                                       ln.split(b"\t")[:1] != ln.split(b"\t")[1:2]])
        kept.files.append(("FILES.LST", listing))
    except (OSError, ValueError, UnicodeDecodeError) as problem:
        text = problem.strerror if isinstance(problem, OSError) else str(problem)
        report.error(where, 0, "the export's %s pages are damaged (%s): build %s again, or "
                     "into a new folder" % (code, text, code))
        return None
    return kept


def index_numbers(output, languages):
    """route -> number of every page in the export folder's indexes."""
    found = {}
    for code in languages:
        try:
            with open(os.path.join(output, code, "INDEX.TXT"), "rb") as handle:
                text = handle.read().decode("utf-8", "replace")
        except OSError:
            continue
        for line in text.split("\n"):
            fields = line.split("\t", 6)
            if len(fields) == 7 and fields[0].isdigit():
                found.setdefault(fields[5], int(fields[0]))
    return found


class Importer:
    """The part of an import that is the same for every format: the language, the export
    folder's other languages, the page numbers found in it, and the hand-over."""

    what = "a wiki"

    def __init__(self, source, language=None, web=None, name=None):
        self.source = source
        self.given_name = name
        self.site_name = ""         # the name the wiki gives itself, if any
        self.aliases = {}           # language -> [Alias]: other names of pages
        self.language = (language or "EN").upper()
        self.language_given = language is not None
        self.web = web
        self.kept = {}
        self.found_numbers = {}
        self.report_object = None

    def report(self, stream):
        self.report_object = ImportReport(stream)
        return self.report_object

    def load(self, output, report):
        """(config, pages by language), or (None, None) after an error."""
        languages = [self.language]
        if output is not None and os.path.isdir(output):
            existing, kept_name = read_export_descriptor(output)
            # A run that gives no name keeps the one the export has.
            self.site_name = self.site_name or kept_name
            if existing:
                languages = existing + ([] if self.language in existing else [self.language])
                for code in existing:
                    if code != self.language:
                        kept = read_kept_language(output, code, report)
                        if kept is not None:
                            self.kept[code] = kept
                self.found_numbers = index_numbers(output, existing)
        if len(languages) > fmt.MAX_LANGUAGES:
            report.error(output, 0, "the export has %s already: %d languages, and the reader "
                         "takes %d" % (", ".join(languages[:-1]), len(languages),
                                       fmt.MAX_LANGUAGES))
            return None, None
        try:
            name, pages = self.convert(report)
        except MissingLibrary as problem:
            report.error(self.source, 0, str(problem))
            return None, None
        if name is None:
            return None, None
        for page in pages:
            report.pages[page.display] = page
        by_language = {code: [] for code in languages}
        by_language[self.language] = pages
        shown = self.given_name or self.site_name
        return Config(shown or name, languages, site_name=shown), by_language

    def recover_numbers(self, known):
        """Numbers of routes that the export already uses, when no record names them."""
        known = dict(known)
        owners = set(known.values())
        for route, number in sorted(self.found_numbers.items(), key=lambda item: item[1]):
            if route not in known and number not in owners and 1 <= number <= \
                    fmt.MAX_PAGE_NUMBER:
                known[route] = number
                owners.add(number)
        return known

    def convert(self, report):
        """(wiki name, [ImportedPage]) or (None, None) after an error."""
        raise NotImplementedError

    def finish_page(self, report, display, title, route, updated, url, blocks, order=None):
        """An ImportedPage from converted blocks, with the title cut to the reader's size."""
        title = re.sub(r"\s+", " ", clean_text(title)).strip() or route.strip("/") or "Page"
        cut = cut_utf8(title, fmt.MAX_TITLE_BYTES)
        if cut != title:
            report.warning(display, 0, "the title is %d bytes of UTF-8 and the reader keeps %d: "
                           "it is cut to %r" % (len(title.encode("utf-8")), fmt.MAX_TITLE_BYTES,
                                                cut))
            title = cut

        def warn(line, message):
            report.warning(display, line, message)

        emitter = Emitter(lambda line, message: pending.append((line, message)))
        pending = []
        body, sources = emitter.emit(blocks)
        for line, message in pending:
            warn(line, message)
        strange = unshowable([title] + body)
        if strange:
            report.warning(display, 0, "%d character%s that code pages 437 and 852 do not "
                           "have show as '?' on the reader: %s" % (
                               len(strange), "" if len(strange) == 1 else "s",
                               " ".join("U+%04X" % ord(ch) for ch in strange[:8]) +
                               (" ..." if len(strange) > 8 else "")))
        if url and (len(url) > fmt.MAX_URL_BYTES or not all(0x21 <= ord(ch) <= 0x7E
                                                             for ch in url)):
            report.warning(display, 0, "the web address %s is %d characters and the reader "
                           "keeps %d: the page has none" % (url[:60] + "...", len(url),
                                                          fmt.MAX_URL_BYTES))
            url = ""
        return ImportedPage(display, self.language, title, route, updated, url, body, sources,
                            order)


def page_source(report, display, text, first_line=1):
    """The part of a page's wiki text that is read, with a warning where it is cut."""
    read, line = cut_source(text)
    if line:
        report.warning(display, line + first_line - 1, fmt.cut_message(len(text)))
    return read


def convert_page(report, display, convert):
    """The blocks of one page, or None after an error that names the page: a page this
    builder cannot read stops the build with a message, never with a trace."""
    try:
        return convert()
    except (RecursionError, ValueError, TypeError, AttributeError, IndexError, KeyError) \
            as problem:
        report.error(display, 0, "this page cannot be converted (%s: %s); please report it "
                     "with the page's text" % (type(problem).__name__, problem))
        return None

"""What the importers of other wiki formats share.

An importer turns a wiki of another kind (a MediaWiki dump, a folder of
Markdown files) into pages of the builder's own model: a title, a route, a
date, a web address and a body in the builder's source markup.  The
converters describe a page as blocks of styled spans; the Emitter
(block_emitter.py) lays them out in that markup, escaped so that nothing
in the wiki's text can act as markup, and within the limits of the
reader, so that the builder accepts whatever a wiki holds.  The export folder itself keeps
the page numbers and the generation, because it is the one place that
every language's run shares.
"""

import os
import re
import zlib

import export_format as fmt
from block_emitter import Emitter
from code_page_reach import leave_out_unreadable_pages
from import_rules import MissingLibrary, clean_text, cut_utf8, unshowable
from page_model import PAGE_FILE, Config, LanguageExport, SourcePage, cut_source, search_fold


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

    def own_languages(self, report):
        """The languages this import gives pages of; the export keeps its others."""
        return [self.language]

    def load(self, output, report):
        """(config, pages by language), or (None, None) after an error."""
        own = self.own_languages(report)
        languages = list(own)
        if output is not None and os.path.isdir(output):
            existing, kept_name = read_export_descriptor(output)
            # A run that gives no name keeps the one the export has.
            self.site_name = self.site_name or kept_name
            if existing:
                languages = existing + [code for code in own if code not in existing]
                for code in existing:
                    if code not in own:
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
        for page in pages:
            by_language[page.language].append(page)
        leave_out_unreadable_pages(by_language, report)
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

    def finish_page(self, report, display, title, route, updated, url, blocks, order=None,
                    language=None):
        """An ImportedPage from converted blocks, with the title cut to the reader's size, in
        the import's language unless another is given."""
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
        return ImportedPage(display, language or self.language, title, route, updated, url, body,
                            sources, order)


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

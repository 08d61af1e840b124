#!/usr/bin/python3
"""Build a QUARVEL wiki export from a folder of wiki source pages.

    build_export.py SOURCE OUTPUT [--generation N]
    build_export.py SOURCE --check
    build_export.py --mediawiki DUMP OUTPUT [--language CODE]
    build_export.py --markdown FOLDER OUTPUT [--language CODE]

SOURCE holds wiki.conf, one folder of pages per language (EN/, HU/, ...),
and the two files the builder keeps there: NUMBERS.TXT (the page number of
every route ever built) and GENERATION.TXT (the generation of the last
export and a digest of its files).  OUTPUT receives WIKI.INI and one folder
per language with INDEX.TXT, FILES.LST and the page files, ready to be
copied to the FTP server.  The README in this folder describes the markup.
A MediaWiki dump or a Markdown wiki folder gives one language of an export
(import_mediawiki.py, import_markdown.py); the output keeps the others.
"""

import argparse
import calendar
import difflib
import hashlib
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.realpath(__file__)))

import export_format as fmt  # noqa: E402
from export_markup import BodyRenderer  # noqa: E402
from page_model import (  # noqa: E402
    LANGUAGE_CODE, PAGE_FILE, WEB_TARGET, Config, LanguageExport, SourcePage, compose,
    decode_text, language_code, web_template)

CONFIG_NAME = "wiki.conf"
NUMBERS_NAME = "NUMBERS.TXT"
GENERATION_NAME = "GENERATION.TXT"
PAGE_SUFFIX = ".txt"
DEFAULT_ORDER = 100

HEADER_KEYS = ("title", "route", "updated", "parent", "order", "url", "also")
REQUIRED_KEYS = ("title", "route", "updated")

_ROUTE = re.compile(r"/(?:[A-Za-z0-9._~-]+(?:/[A-Za-z0-9._~-]+)*)?$")
_DATE = re.compile(r"(\d{4})-(\d{2})-(\d{2})(?:[ T](\d{2}):(\d{2})(?::(\d{2}))?)?$")
_EXPORT_FILES = ("INDEX.TXT", "FILES.LST")


# ---------------------------------------------------------------- reading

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


def read_config(source, report):
    config = Config()
    path = os.path.join(source, CONFIG_NAME)
    if not os.path.isfile(path):
        report.error(CONFIG_NAME, 0, "missing: the source folder needs a %s that lists the "
                     "languages" % CONFIG_NAME)
        return None
    lines = read_lines(path, CONFIG_NAME, report)
    if lines is None:
        return None
    seen = set()
    for number, line in enumerate(lines, 1):
        text = line.strip()
        if not text or text.startswith("#"):
            continue
        key, equals, value = text.partition("=")
        key = key.strip().lower()
        value = value.strip()
        if not equals:
            report.error(CONFIG_NAME, number, "expected key = value")
            continue
        if key in seen:
            report.error(CONFIG_NAME, number, "%s is given twice" % key)
            continue
        seen.add(key)
        if key == "name":
            config.name = value
        elif key == "web":
            config.web = value
        elif key == "languages":
            for code in [part for part in re.split(r"[,\s]+", value) if part]:
                if not LANGUAGE_CODE.match(code):
                    report.error(CONFIG_NAME, number, "language code %r: use 1 to %d letters"
                                 % (code, fmt.MAX_LANGUAGE_CODE))
                elif code.upper() in config.languages:
                    report.error(CONFIG_NAME, number, "language %s is listed twice" % code.upper())
                else:
                    config.languages.append(code.upper())
            if len(config.languages) > fmt.MAX_LANGUAGES:
                report.error(CONFIG_NAME, number, "%d languages: the reader takes %d at most"
                             % (len(config.languages), fmt.MAX_LANGUAGES))
        else:
            report.error(CONFIG_NAME, number, "unknown key %r (known: name, languages, web)" % key)
    if "languages" not in seen:
        report.error(CONFIG_NAME, 0, "no languages = line")
    elif not config.languages:
        report.error(CONFIG_NAME, 0, "the languages line lists no language")
    if config.web and ("{route}" not in config.web):
        report.error(CONFIG_NAME, 0, "web = needs {route} (and may use {lang})")
    return config


def parse_date(text):
    match = _DATE.match(text)
    if not match:
        return None
    year, month, day = (int(match.group(k)) for k in (1, 2, 3))
    hour, minute, second = (int(match.group(k) or 0) for k in (4, 5, 6))
    if not (1 <= month <= 12 and 1 <= day <= 31 and hour < 24 and minute < 60 and second < 60):
        return None
    if day > calendar.monthrange(year, month)[1]:
        return None
    seconds = calendar.timegm((year, month, day, hour, minute, second))
    if not 0 <= seconds <= fmt.MAX_UNSIGNED_32:
        return None
    return seconds


def check_text(page, line, text, what, report):
    """Titles go into a TAB-separated index line: no control characters."""
    bad = [ch for ch in text if ord(ch) < 0x20 or ch == "\x7f"]
    if bad:
        report.error(page.display, line, "control character U+%04X in the %s" % (ord(bad[0]), what))
        return False
    return True


def parse_page(path, display, language, languages, report):
    lines = read_lines(path, display, report)
    if lines is None:
        return None
    lines = [compose(line) for line in lines]
    page = SourcePage(display, language)
    errors = report.errors
    k = 0
    while k < len(lines) and lines[k].strip() != "":
        number = k + 1
        key, colon, value = lines[k].partition(":")
        key = key.strip().lower()
        value = value.strip()
        if lines[k].lstrip().startswith("#"):
            k += 1
            continue
        if not colon or " " in key:
            report.error(display, number, "header lines read key: value (the header ends at the "
                         "first empty line)")
        elif key not in HEADER_KEYS:
            close = difflib.get_close_matches(key, HEADER_KEYS, 1)
            hint = " (did you mean %s?)" % close[0] if close else ""
            report.error(display, number, "unknown header key %r%s" % (key, hint))
        elif key in page.fields:
            report.error(display, number, "%s: is given twice (first on line %d)"
                         % (key, page.fields[key][1]))
        else:
            page.fields[key] = (value, number)
        k += 1
    if not page.fields and report.errors == errors:
        report.error(display, 1, "the page has no header (title:, route:, updated: and an "
                     "empty line)")
        return None
    for key in REQUIRED_KEYS:
        if key not in page.fields and report.errors == errors:
            report.error(display, 0, "the header has no %s: line" % key)
    page.body = lines[k + 1:]
    page.body_line = k + 2

    title = page.value("title")
    if title is not None:
        line = page.line("title")
        if not title:
            report.error(display, line, "the title is empty")
        elif check_text(page, line, title, "title", report):
            size = len(title.encode("utf-8"))
            if size > fmt.MAX_TITLE_BYTES:
                report.error(display, line, "the title is %d bytes of UTF-8: the reader keeps %d"
                             % (size, fmt.MAX_TITLE_BYTES))
    route = page.value("route")
    if route is not None:
        line = page.line("route")
        if not _ROUTE.match(route):
            report.error(display, line, "route %r: it starts with / and holds letters, digits and "
                         "._~- between single slashes, no / at the end" % route)
        elif len(route) > fmt.MAX_ROUTE_BYTES:
            report.error(display, line, "the route is %d characters: at most %d"
                         % (len(route), fmt.MAX_ROUTE_BYTES))
    updated = page.value("updated")
    if updated is not None:
        seconds = parse_date(updated)
        if seconds is None:
            report.error(display, page.line("updated"), "updated: %r is not a date such as "
                         "2024-05-17 or 2024-05-17 14:30 (UTC)" % updated)
        else:
            page.updated = seconds
    order = page.value("order")
    if order is not None and not re.match(r"-?\d+$", order):
        report.error(display, page.line("order"), "order: %r is not a whole number" % order)
    parent = page.value("parent")
    if parent is not None and parent not in ("", "none") and not _ROUTE.match(parent):
        report.error(display, page.line("parent"), "parent: %r is not a route" % parent)
    url = page.value("url")
    if url is not None:
        check_address(page, page.line("url"), url, fmt.MAX_URL_BYTES, "the page's web address",
                      report, allow_empty=True)
    also = page.value("also")
    if also is not None:
        for code in [part for part in re.split(r"[,\s]+", also) if part]:
            code = code.upper()
            if code not in languages:
                report.error(display, page.line("also"), "also: %s is not a language of the "
                             "wiki (%s)" % (code, ", ".join(languages)))
            elif code == language:
                report.error(display, page.line("also"), "also: %s is the page's own language"
                             % code)
            elif code not in page.also:
                page.also.append(code)
    strange = unshowable(page)
    for ch in sorted(strange):
        report.warning(display, strange[ch], "U+%04X %r shows as '?' on the reader"
                       % (ord(ch), ch))
    return page if report.errors == errors else None


def unshowable(page):
    found = {}
    for ch in page.value("title") or "":
        if not fmt.reader_can_show(ch):
            found.setdefault(ch, page.line("title"))
    for offset, line in enumerate(page.body):
        if line.startswith("%%"):
            continue
        for ch in line:
            if not fmt.reader_can_show(ch):
                found.setdefault(ch, page.body_line + offset)
    return found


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


def read_pages(source, config, report):
    """Every source page, by language; folders that are no language are reported."""
    pages = {code: [] for code in config.languages}
    folders = {}
    for entry in sorted(os.listdir(source)):
        full = os.path.join(source, entry)
        if entry.startswith(".") or not os.path.isdir(full):
            continue
        code = entry.upper()
        if code in config.languages:
            if code in folders:
                report.error(entry, 0, "a second folder for %s (also %s)" % (code, folders[code]))
                continue
            folders[code] = entry
        elif LANGUAGE_CODE.match(entry):
            report.warning(entry, 0, "folder is not a language of %s (%s): ignored"
                           % (CONFIG_NAME, ", ".join(config.languages)))
    for code in config.languages:
        if code not in folders:
            report.error(code, 0, "no folder of %s pages in the source" % code)
            continue
        base = os.path.join(source, folders[code])
        for root, dirs, files in os.walk(base):
            dirs[:] = sorted(d for d in dirs if not d.startswith("."))
            for name in sorted(files):
                if name.startswith("."):
                    continue
                full = os.path.join(root, name)
                display = os.path.relpath(full, source)
                if not name.lower().endswith(PAGE_SUFFIX):
                    report.warning(display, 0, "not a page (page files end in %s): ignored"
                                   % PAGE_SUFFIX)
                    continue
                page = parse_page(full, display, code, config.languages, report)
                if page is not None:
                    pages[code].append(page)
    return pages


# ---------------------------------------------------------------- the tree

class Wiki:
    """All routes of all languages, the tree they form, and their numbers."""

    def __init__(self, config, pages, report, aliases=None):
        self.config = config
        self.report = report
        # Other names of pages, per language: contents lines that open the page they name.
        self.aliases = {code: [alias for alias in (aliases or {}).get(code, [])]
                        for code in config.languages}
        self.by_language = {}      # code -> {route: page}
        self.routes = {}           # route -> first page that has it
        self.parent = {}
        self.order = {}
        for code in config.languages:
            own = {}
            for page in pages[code]:
                if page.route in own:
                    report.error(page.display, page.line("route"), "route %s is also the route "
                                 "of %s" % (page.route, own[page.route].display))
                    continue
                own[page.route] = page
                self.routes.setdefault(page.route, page)
            self.by_language[code] = own
        self._settle("parent", self._parent_value, self.parent)
        self._settle("order", lambda page: int(page.value("order")), self.order)
        for route in self.routes:
            if route not in self.parent:
                self.parent[route] = self._default_parent(route)
        self._check_cycles()
        self.children = {}
        for route in sorted(self.routes):
            self.children.setdefault(self.parent[route], []).append(route)
        for siblings in self.children.values():
            siblings.sort(key=lambda route: (self.order.get(route, DEFAULT_ORDER),
                                             self.routes[route].sort_key, route))
        self.listings = {code: self._listing(code) for code in config.languages}

    def _parent_value(self, page):
        value = page.value("parent")
        return None if value in ("", "none") else value

    def _settle(self, key, convert, into):
        """A route's place in the tree is one for all languages: they must agree."""
        first = {}
        for code in self.config.languages:
            for route, page in self.by_language[code].items():
                if page.value(key) is None:
                    continue
                value = convert(page)
                if route in first and first[route][0] != value:
                    other = first[route][1]
                    self.report.error(page.display, page.line(key), "%s: %s differs from %s: %s "
                                      "in %s" % (key, page.value(key), key, other.value(key),
                                                 other.display))
                    continue
                first.setdefault(route, (value, page))
                into[route] = value
        if key == "parent":
            for route, (value, page) in first.items():
                if value is not None and value not in self.routes:
                    self.report.error(page.display, page.line("parent"), "parent: %s is no page "
                                      "of the wiki%s" % (value, self.suggest(value)))
                    into[route] = None

    def _default_parent(self, route):
        # /dos/zorda/manual sits under /dos/zorda, or /dos, whichever exists;
        # the home page / is nobody's parent unless a page asks for it.
        parts = route.strip("/").split("/")
        while len(parts) > 1:
            parts.pop()
            candidate = "/" + "/".join(parts)
            if candidate in self.routes:
                return candidate
        return None

    def _check_cycles(self):
        for route in sorted(self.routes):
            seen = [route]
            node = self.parent[route]
            while node is not None:
                if node == route:
                    page = self.routes[route]
                    self.report.error(page.display, page.line("parent"), "parent: the pages %s "
                                      "are each other's parents" % " -> ".join(seen + [route]))
                    self.parent[route] = None
                    break
                if node in seen:
                    break
                seen.append(node)
                node = self.parent.get(node)

    def suggest(self, route, among=None):
        close = difflib.get_close_matches(route, sorted(among if among is not None
                                                        else self.routes), 1)
        return " (did you mean %s?)" % close[0] if close else ""

    def _listing(self, code):
        """The pages of one language folder: its own, and those lent by other languages."""
        listed = dict(self.by_language[code])
        lent = {}
        for other in self.config.languages:
            if other == code:
                continue
            for route, page in self.by_language[other].items():
                if code not in page.also:
                    continue
                if route in self.by_language[code]:
                    self.report.warning(page.display, page.line("also"), "also: %s, but %s has "
                                        "its own page %s: that one is listed"
                                        % (code, code, self.by_language[code][route].display))
                elif route in lent:
                    self.report.error(page.display, page.line("also"), "also: %s, but %s lends "
                                      "%s to %s already" % (code, lent[route].display, route,
                                                            code))
                else:
                    lent[route] = page
        listed.update(lent)
        return listed

    def preorder(self, code=None):
        """(route, level, parent route) in contents order, for one language or for all routes."""
        listed = self.listings[code] if code else self.routes
        result = []

        def visit(route, level, listed_parent):
            if route in listed:
                result.append((route, level, listed_parent))
                level, listed_parent = level + 1, route
            for child in self.children.get(route, []):
                visit(child, level, listed_parent)

        tops = self.children.get(None, [])
        aliases = {alias.route: alias for alias in self.aliases[code]
                   if alias.route not in self.routes} if code else {}
        if aliases:
            def key(route):
                if route in aliases:
                    return (DEFAULT_ORDER, aliases[route].sort_key, route)
                return (self.order.get(route, DEFAULT_ORDER), self.routes[route].sort_key, route)
            tops = sorted(tops + [route for route in aliases if route not in self.routes],
                          key=key)
        for top in tops:
            if top in aliases:
                result.append((top, 0, None))
            else:
                visit(top, 0, None)
        return result



# ---------------------------------------------------------------- numbers

def read_numbers(source, report):
    path = os.path.join(source, NUMBERS_NAME)
    numbers = {}
    if not os.path.exists(path):
        return numbers
    lines = read_lines(path, NUMBERS_NAME, report)
    if lines is None:
        return numbers
    owners = {}
    for line_number, line in enumerate(lines, 1):
        text = line.strip()
        if not text or text.startswith("#"):
            continue
        parts = text.split()
        if len(parts) != 2 or not parts[0].isdigit() or not _ROUTE.match(parts[1]):
            report.error(NUMBERS_NAME, line_number, "expected a page number and a route")
            continue
        number, route = int(parts[0]), parts[1]
        if not 1 <= number <= fmt.MAX_PAGE_NUMBER:
            report.error(NUMBERS_NAME, line_number, "page number %d: use 1 to %d"
                         % (number, fmt.MAX_PAGE_NUMBER))
        elif route in numbers:
            report.error(NUMBERS_NAME, line_number, "%s is numbered twice" % route)
        elif number in owners:
            report.error(NUMBERS_NAME, line_number, "number %d belongs to %s already"
                         % (number, owners[number]))
        else:
            numbers[route] = number
            owners[number] = route
    return numbers


def assign_numbers(numbers, routes_in_order, report):
    """New routes get the next unused numbers; nothing is ever renumbered or reused."""
    numbers = dict(numbers)
    fresh = []
    following = max(numbers.values(), default=0) + 1
    for route in routes_in_order:
        if route in numbers:
            continue
        if following > fmt.MAX_PAGE_NUMBER:
            report.error(NUMBERS_NAME, 0, "no page number left for %s: all %d are used"
                         % (route, fmt.MAX_PAGE_NUMBER))
            continue
        numbers[route] = following
        fresh.append(route)
        following += 1
    return numbers, fresh


def numbers_text(numbers):
    lines = ["# Page numbers of this wiki, kept by build_export.py: number, route.",
             "# A page keeps its number in every language and in every export, so the",
             "# readers' caches stay right. Never change or remove a line: a retired",
             "# route keeps its number, and new routes are appended."]
    for route, number in sorted(numbers.items(), key=lambda item: item[1]):
        lines.append("%5d %s" % (number, route))
    return "\n".join(lines) + "\n"


# ---------------------------------------------------------------- pages

class PageContext:
    """What the markup of one page needs: link numbers and messages with the file's name."""

    def __init__(self, page, code, wiki, numbers, report):
        self.page = page
        self.code = code
        self.wiki = wiki
        self.numbers = numbers
        self.report = report
        self.targets = []           # link targets in the order of their numbers
        self.by_target = {}

    def copy(self, message):
        # A page lent to another language is built again in that folder;
        # say which copy the message is about.
        if self.code == self.page.language:
            return message
        return "in its %s copy: %s" % (self.code, message)

    def error(self, line, message):
        self.report.error(self.page.display, line, self.copy(message))

    def warning(self, line, message):
        self.report.warning(self.page.display, line, self.copy(message))

    def link(self, target, line):
        if not target:
            self.error(line, "a link needs a target: [[/route]] or [[https://address|text]]")
            return None
        if target.startswith("/"):
            listed = self.wiki.listings[self.code]
            if target not in listed:
                elsewhere = [code for code, pages in self.wiki.listings.items()
                             if target in pages]
                if elsewhere:
                    self.error(line, "link to %s, which has no %s page (it is in %s: translate it "
                               "or add \"also: %s\" to it)"
                               % (target, self.code, ", ".join(elsewhere), self.code))
                else:
                    self.error(line, "link to %s: no such page%s"
                               % (target, self.wiki.suggest(target, listed)))
                return None
            reference = "#%d" % self.numbers[target]
            text = listed[target].title
        elif WEB_TARGET.match(target):
            if not check_address(self.page, line, target, fmt.MAX_LINK_TARGET_BYTES,
                                 "the web address", self.report):
                return None
            reference = target
            text = target
        else:
            self.error(line, "link target %r: a route starts with /, a web address with "
                       "https:// (or another scheme)" % target)
            return None
        if reference not in self.by_target:
            self.targets.append(reference)
            self.by_target[reference] = len(self.targets)
        return self.by_target[reference], text


class BuiltPage:
    def __init__(self, number, data):
        self.number = number
        self.data = data


def web_address(config, page):
    url = page.value("url")
    if url is not None:
        return url
    if not config.web:
        return ""
    return web_template(config.web, page.language, page.route)


def build_page(page, code, wiki, numbers, config, report):
    context = PageContext(page, code, wiki, numbers, report)
    errors = report.errors
    body = BodyRenderer(context).render(page.body, page.body_line, page.read_limit)
    url = web_address(config, page)
    if page.value("url") is None and url:
        check_address(page, 0, url, fmt.MAX_URL_BYTES, "the web address from %s" % CONFIG_NAME,
                      report)
    # The limits on titles and addresses keep every header line well inside
    # the 255 bytes the reader takes of it.
    header = ["TITLE=" + page.title, "URL=" + url]
    header += ["L=%d %s" % (k, target) for k, target in enumerate(context.targets, 1)]
    for data, line in body:
        if len(data) > fmt.MAX_BODY_LINE_BYTES:
            context.error(line, "this makes a page line of %d bytes: the reader keeps %d "
                          "(shorten the line or its markup)"
                          % (len(data), fmt.MAX_BODY_LINE_BYTES))
    total = len(header) + 1 + len(body)
    if len(header) + 1 > fmt.MAX_PAGE_LINES:
        # The reader records 6000 lines; a header longer than that would
        # leave the page without a single line of text.
        context.error(0, "%d links: the header would have %d lines, and the reader reads %d "
                      "lines of a page" % (len(context.targets), len(header) + 1,
                                           fmt.MAX_PAGE_LINES))
    elif total > fmt.MAX_PAGE_LINES:
        cut = body[fmt.MAX_PAGE_LINES - len(header) - 1][1]
        context.warning(cut, "the page has %d lines: the reader shows the first %d and "
                        "points to the page's web address %s for the rest (it stops near this "
                        "line)" % (total, fmt.MAX_PAGE_LINES, url or "(none given)"))
    if report.errors != errors:
        return None
    data = "\n".join(header).encode("utf-8") + b"\n\n"
    if body:
        data += b"\n".join(line for line, _ in body) + b"\n"
    return BuiltPage(numbers[page.route], data)


def fitting_aliases(wiki, code, numbers, line_end, report):
    """The aliases of a language that the reader's index has room for beside the pages,
    in contents order; the rest are left out with one warning."""
    listed = wiki.listings[code]
    wanted = sorted((alias for alias in wiki.aliases[code] if alias.target in listed
                     and alias.route not in listed),
                    key=lambda alias: (alias.sort_key, alias.route))
    if not wanted:
        return []
    lines = len(listed)
    size = 0
    for route, page in listed.items():
        size += len(("%d\t%d\t%d\t%d\t%s\t%s\t%s" % (
            fmt.MAX_PAGE_NUMBER, fmt.MAX_PAGE_NUMBER, 99, page.updated, page.language, route,
            page.title) + line_end).encode("utf-8"))
    fitting = []
    for alias in wanted:
        target = listed[alias.target]
        need = len(("%d\t%d\t0\t%d\t%s\t%s\t%s" % (
            numbers[alias.target], numbers[alias.target], target.updated, target.language, alias.route, alias.title)
            + line_end).encode("utf-8"))
        if lines + 1 > fmt.MAX_PAGES or size + need > fmt.MAX_INDEX_BYTES:
            break
        fitting.append(alias)
        lines += 1
        size += need
    if len(fitting) < len(wanted):
        report.warning(code, 0, "%d of %d other names of pages (redirects) are left out of the "
                       "contents: the reader's index holds %d lines"
                       % (len(wanted) - len(fitting), len(wanted), fmt.MAX_PAGES))
    return fitting


def build_language(code, wiki, numbers, config, report, line_end="\n"):
    export = LanguageExport(code)
    listed = wiki.listings[code]
    entries = wiki.preorder(code)
    pages_only = [entry for entry in entries if entry[0] in listed]
    if not pages_only:
        report.error(code, 0, "the language has no pages")
        return export
    if len(pages_only) > fmt.MAX_PAGES:
        report.error(code, 0, "%d pages: the reader's index holds %d"
                     % (len(pages_only), fmt.MAX_PAGES))
    index_lines = []
    pages = []
    aliases = {alias.route: alias for alias in fitting_aliases(wiki, code, numbers, line_end,
                                                              report)}
    for route, level, parent in entries:
        if route in aliases:
            alias = aliases[route]
            target = listed[alias.target]
            # The second number is the page's own: the reader tells such a line from a page.
            index_lines.append("%d\t%d\t0\t%d\t%s\t%s\t%s" % (
                numbers[alias.target], numbers[alias.target], target.updated, target.language,
                route, alias.title))
            continue
        if route not in listed:
            continue
        page = listed[route]
        aux = numbers[parent] if parent else 0
        index_lines.append("%d\t%d\t%d\t%d\t%s\t%s\t%s" % (
            numbers[route], aux, level, page.updated, page.language, route, page.title))
        built = build_page(page, code, wiki, numbers, config, report)
        if built is not None:
            pages.append(built)
    index = "".join(line + line_end for line in index_lines).encode("utf-8")
    if len(index) > fmt.MAX_INDEX_BYTES:
        report.error(code, 0, "INDEX.TXT would be %d bytes: the reader reads %d"
                     % (len(index), fmt.MAX_INDEX_BYTES))
    export.files.append(("INDEX.TXT", index))
    for built in sorted(pages, key=lambda item: item.number):
        export.files.append((fmt.page_file_name(built.number), built.data))
    listing = "".join("%08X %d %s%s" % (fmt.crc32(data), len(data), name, line_end)
                      for name, data in export.files).encode("ascii")
    if len(listing) > fmt.MAX_FILE_LIST_BYTES:
        report.error(code, 0, "FILES.LST would be %d bytes: the reader takes at most %d (too many pages)"
                     % (len(listing), fmt.MAX_FILE_LIST_BYTES))
    export.files.append(("FILES.LST", listing))
    export.page_count = len(pages_only)
    return export


# ---------------------------------------------------------------- generation

def digest_of(languages, exports, name=""):
    digest = hashlib.sha256()
    digest.update(",".join(languages).encode("ascii"))
    if name:
        # The readers show the name: another name is another export.  Without one the
        # digest is what it was before the name was written.
        digest.update(b"\0NAME=" + name_line(name))
    for export in exports:
        for name, data in export.files:
            digest.update(b"\0%s/%s\0%d\0" % (export.code.encode(), name.encode(), len(data)))
            digest.update(data)
    return digest.hexdigest()


def read_generation(source, report):
    path = os.path.join(source, GENERATION_NAME)
    if not os.path.exists(path):
        return 0, ""
    lines = read_lines(path, GENERATION_NAME, report)
    if lines is None:
        return 0, ""
    generation, digest = None, ""
    for number, line in enumerate(lines, 1):
        key, _, value = line.partition("=")
        key = key.strip().upper()
        value = value.strip()
        if key == "GENERATION" and value.isdigit() and 1 <= int(value) <= fmt.MAX_UNSIGNED_32:
            generation = int(value)
        elif key == "DIGEST" and re.match(r"[0-9a-f]{64}$", value):
            digest = value
        elif line.strip() and not line.startswith("#"):
            report.error(GENERATION_NAME, number, "expected GENERATION=n or DIGEST=hex")
    if generation is None:
        report.error(GENERATION_NAME, 0, "no GENERATION= line")
        return 0, ""
    return generation, digest


def output_generation(output):
    """The generation of the export already in the output folder, 0 when there is none."""
    if output is None:
        return 0
    try:
        with open(os.path.join(output, "WIKI.INI"), "rb") as handle:
            text = handle.read(4096).decode("utf-8", "replace")
    except OSError:
        return 0
    found = re.findall(r"(?im)^\s*GENERATION\s*=\s*(\d+)\s*$", text)
    return int(found[-1]) if found else 0


def generation_text(generation, digest):
    return ("# Kept by build_export.py: the generation of the last export and a digest\n"
            "# of its files. Unchanged pages keep the generation; changes add one.\n"
            "GENERATION=%d\nDIGEST=%s\n" % (generation, digest))


def list_check_lines(exports):
    """One FILES_xx line per language: the CRC-32 and size of its FILES.LST, which the
    reader checks a fetched list against (readers that do not know the key skip it)."""
    lines = []
    for export in exports:
        for name, data in export.files:
            if name == "FILES.LST":
                lines.append("%s%s=%08X %d\n" % (fmt.LIST_CHECK_KEY, export.code,
                                                 fmt.crc32(data), len(data)))
    return "".join(lines)


def wiki_ini(config, generation, exports=()):
    # The keys come first: the reader reads 511 bytes of this file, and the
    # comment with the wiki's name is dropped rather than let it push them out.
    # Eight languages with their list lines take about 300 of them.
    keys = ("FORMAT=%d\nGENERATION=%d\nLANGUAGES=%s\n%s"
            % (fmt.FORMAT_VERSION, generation, ",".join(config.languages),
               list_check_lines(exports))).encode("ascii")
    name = name_line(config.site_name)
    if len(keys) + len(name) <= fmt.MAX_INI_BYTES:
        keys += name
    comment = ("; %s export, made by build_export.py\n" % config.name).encode("utf-8")
    if len(keys) + len(comment) > fmt.MAX_INI_BYTES:
        return keys
    return keys + comment


def name_line(name):
    """The NAME= line of the wiki's own name, empty without one.  The reader keeps 47
    bytes of a value and takes a value in double quotes out of them."""
    name = "".join(ch for ch in re.sub(r"\s+", " ", name) if ch >= " " and ch != "\x7f")
    name = name.strip()
    if not name:
        return b""
    room = fmt.MAX_INI_VALUE_BYTES
    quoted = len(name) > 1 and name.startswith('"') and name.endswith('"')
    data = name.encode("utf-8")[:room - 2 if quoted else room]
    data = data.decode("utf-8", "ignore").rstrip().encode("utf-8")
    if quoted:
        data = b'"' + data + b'"'
    return b"NAME=" + data + b"\n"


# ---------------------------------------------------------------- writing

def write_atomic(path, data):
    # Several builds of one source may run at once (tests do): each writes
    # its own temporary file, and the rename makes the last one win whole.
    temporary = "%s.%d.new" % (path, os.getpid())
    with open(temporary, "wb") as handle:
        handle.write(data)
    os.replace(temporary, path)


def check_output(source, output, config, report):
    real_source = os.path.realpath(source)
    real_output = os.path.realpath(output)
    if real_output == real_source or real_source.startswith(real_output + os.sep):
        report.error(output, 0, "the output folder must not hold the source")
        return False
    for code in config.languages:
        if real_output.startswith(os.path.join(real_source, code) + os.sep):
            report.error(output, 0, "the output folder lies among the %s source pages" % code)
            return False
    if os.path.exists(output):
        if not os.path.isdir(output):
            report.error(output, 0, "the output exists and is not a folder")
            return False
        if os.listdir(output) and not os.path.isfile(os.path.join(output, "WIKI.INI")):
            report.error(output, 0, "the folder is not empty and holds no WIKI.INI: it is no "
                         "export, so nothing is written into it")
            return False
    return True


def write_export(output, config, exports, generation, report):
    """Pages and lists first, WIKI.INI last: a reader that sees the new generation
    finds the files that belong to it."""
    os.makedirs(output, exist_ok=True)
    for export in exports:
        folder = os.path.join(output, export.code)
        os.makedirs(folder, exist_ok=True)
        names = set()
        for name, data in export.files:
            names.add(name)
            path = os.path.join(folder, name)
            try:
                with open(path, "rb") as handle:
                    if handle.read() == data:
                        continue
            except OSError:
                pass
            write_atomic(path, data)
        for name in sorted(os.listdir(folder)):
            if name not in names and (PAGE_FILE.match(name) or name in _EXPORT_FILES):
                os.remove(os.path.join(folder, name))
    for entry in sorted(os.listdir(output)):
        folder = os.path.join(output, entry)
        if entry in config.languages or not os.path.isdir(folder) or \
                not LANGUAGE_CODE.match(entry) or entry != entry.upper():
            continue
        names = os.listdir(folder)
        if all(PAGE_FILE.match(name) or name in _EXPORT_FILES for name in names):
            for name in names:
                os.remove(os.path.join(folder, name))
            os.rmdir(folder)
        else:
            report.warning(os.path.join(output, entry), 0, "left in place: an old language "
                           "folder with files of its own")
    write_atomic(os.path.join(output, "WIKI.INI"), wiki_ini(config, generation, exports))


# ---------------------------------------------------------------- main

def build(source, output, forced_generation=None, check_only=False, record=True,
          out=sys.stdout, err=sys.stderr, importer=None, line_end="\n", name=None):
    # An importer (MediaWiki dump, Markdown folder) gives one language's pages and keeps
    # the others already in the output; the output then holds the numbers and generation.
    report = fmt.Report(err) if importer is None else importer.report(err)
    if importer is None:
        config = read_config(source, report)
        if config is None or report.errors:
            return finish(report, err)
        pages = read_pages(source, config, report)
        if name:
            config.name = config.site_name = name
    else:
        config, pages = importer.load(output, report)
        if config is None or report.errors:
            return finish(report, err)
    record_folder = source if importer is None else output
    wiki = Wiki(config, pages, report, importer.aliases if importer is not None else None)
    known = read_numbers(record_folder, report) if record_folder else {}
    if importer is not None:
        known = importer.recover_numbers(known)
    numbers, fresh = assign_numbers(known, [route for route, _, _ in wiki.preorder()], report)
    if report.errors:
        return finish(report, err)
    kept = importer.kept if importer is not None else {}
    exports = [kept[code] if code in kept
               else build_language(code, wiki, numbers, config, report, line_end)
               for code in config.languages]
    previous, previous_digest = (read_generation(record_folder, report) if record_folder
                                 else (0, ""))
    if output is not None and not check_output(source, output, config, report):
        return finish(report, err)
    if report.errors:
        return finish(report, err)
    digest = digest_of(config.languages, exports, config.site_name)
    published = output_generation(output)
    if forced_generation is not None:
        generation = forced_generation
        state = "as asked"
    elif previous and digest == previous_digest and published in (0, previous):
        generation = previous
        state = "unchanged"
    else:
        # Count on from the export in the output as well: with a lost
        # GENERATION.TXT, or after a build that recorded nothing, the output
        # may hold a later generation than the record, and readers' caches
        # hold it too: a number must never come back.
        generation = max(previous, published) + 1
        state = "new"
        if generation > fmt.MAX_UNSIGNED_32:
            report.error(GENERATION_NAME, 0, "the generation cannot grow past %d: start again "
                         "with --generation 1" % fmt.MAX_UNSIGNED_32)
            return finish(report, err)
    summary = ", ".join("%s %d pages" % (export.code, export.page_count) for export in exports)
    if check_only:
        out.write("%s: the source is fine (%s); the export would be #%d (%s)\n"
                  % (source, summary, generation, state))
        return finish(report, err)
    try:
        numbers_path = os.path.join(record_folder or "", NUMBERS_NAME)
        record_numbers = record and (fresh or not os.path.exists(numbers_path))
        # An imported export keeps its numbers beside itself: written once it exists.
        if record_numbers and importer is None:
            write_atomic(os.path.join(source, NUMBERS_NAME), numbers_text(numbers).encode("utf-8"))
        write_export(output, config, exports, generation, report)
        if record_numbers and importer is not None:
            write_atomic(numbers_path, numbers_text(numbers).encode("utf-8"))
        if record and (generation, digest) != (previous, previous_digest):
            write_atomic(os.path.join(record_folder, GENERATION_NAME),
                         generation_text(generation, digest).encode("ascii"))
    except OSError as problem:
        report.error(problem.filename or output, 0, "cannot write: %s" % problem.strerror)
        return finish(report, err)
    if fresh:
        out.write("%s: %d new routes numbered %d to %d%s\n" % (
            NUMBERS_NAME, len(fresh), numbers[fresh[0]], numbers[fresh[-1]],
            "" if record else " (not recorded)"))
    out.write("%s: export #%d (%s) in %s: %s\n" % (config.name, generation, state, output,
                                                   summary))
    return finish(report, err)


def finish(report, err):
    if report.errors:
        err.write("%d error%s, %d warning%s: nothing was written\n" % (
            report.errors, "" if report.errors == 1 else "s",
            report.warnings, "" if report.warnings == 1 else "s"))
        return 1
    if report.warnings:
        err.write("%d warning%s\n" % (report.warnings, "" if report.warnings == 1 else "s"))
    return 0


def main(argv=None):
    parser = argparse.ArgumentParser(
        prog="build_export.py",
        description="Build a QUARVEL wiki export from a folder of wiki source pages, a "
        "MediaWiki dump or a Markdown wiki.")
    parser.add_argument("source", nargs="?", help="the wiki source folder (wiki.conf, EN/, HU/, "
                        "...); with --mediawiki or --markdown, the export folder")
    parser.add_argument("output", nargs="?", help="the export folder to write (created if "
                        "missing; an older export in it is brought up to date)")
    parser.add_argument("--generation", type=int, metavar="N",
                        help="give the export generation N instead of counting on")
    parser.add_argument("--check", action="store_true",
                        help="check the source and report, write nothing")
    parser.add_argument("--no-record", action="store_true",
                        help="leave NUMBERS.TXT and GENERATION.TXT in the source as they are "
                        "(for builds from a copy that must not change, such as tests)")
    other = parser.add_argument_group("other wikis, one language per run")
    other.add_argument("--mediawiki", metavar="DUMP", help="read the main namespace of a "
                       "MediaWiki XML dump (plain, .bz2, .gz or .xz)")
    other.add_argument("--markdown", metavar="FOLDER", help="read the .md pages of a Markdown "
                       "wiki folder (a GitHub or Gollum wiki clone, ...)")
    other.add_argument("--language", metavar="CODE", help="the language of those pages "
                       "(default EN); the export keeps its other languages")
    other.add_argument("--web", metavar="ADDRESS", help="the web address of a page, with "
                       "{route} for its name as the site's addresses have it (and {lang})")
    parser.add_argument("--name", metavar="NAME", help="the wiki's name, which the readers "
                        "show in their title bar (a MediaWiki dump gives its own)")
    parser.add_argument("--crlf", action="store_true",
                        help="end the lines of INDEX.TXT and FILES.LST with CR LF, as a DOS "
                        "editor writes them (the reader takes either)")
    args = parser.parse_args(argv)
    if args.generation is not None and not 1 <= args.generation <= fmt.MAX_UNSIGNED_32:
        parser.error("--generation takes 1 to %d" % fmt.MAX_UNSIGNED_32)
    if args.mediawiki is not None or args.markdown is not None:
        return import_main(parser, args)
    if args.language is not None or args.web is not None:
        parser.error("--language and --web go with --mediawiki or --markdown")
    if args.source is None:
        parser.error("give the source folder")
    if args.output is None and not args.check:
        parser.error("give an output folder, or --check")
    if not os.path.isdir(args.source):
        parser.error("%s is not a folder" % args.source)
    return build(args.source, None if args.check else args.output, args.generation, args.check,
                 record=not args.no_record, line_end="\r\n" if args.crlf else "\n",
                 name=args.name)


def import_main(parser, args):
    if args.mediawiki is not None and args.markdown is not None:
        parser.error("give --mediawiki or --markdown, not both")
    if args.output is not None:
        parser.error("give one export folder after the %s" % (
            "dump" if args.mediawiki is not None else "Markdown folder"))
    if args.source is None and not args.check:
        parser.error("give the export folder, or --check")
    if args.language is not None and language_code(args.language) is None:
        parser.error("--language takes a language code of 1 to %d letters" %
                     fmt.MAX_LANGUAGE_CODE)
    if args.web is not None and "{route}" not in args.web:
        parser.error("--web needs {route} (and may use {lang})")
    if args.mediawiki is not None:
        import import_mediawiki
        if not os.path.isfile(args.mediawiki):
            parser.error("%s is not a file" % args.mediawiki)
        importer = import_mediawiki.MediaWikiImporter(args.mediawiki, args.language, args.web,
                                                      args.name)
        source = args.mediawiki
    else:
        import import_markdown
        if not os.path.isdir(args.markdown):
            parser.error("%s is not a folder" % args.markdown)
        importer = import_markdown.MarkdownImporter(args.markdown, args.language, args.web,
                                                    args.name)
        source = args.markdown
    return build(source, args.source, args.generation, args.check, record=not args.no_record,
                 importer=importer)


if __name__ == "__main__":
    sys.exit(main())

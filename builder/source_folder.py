"""The pages of a wiki source folder: wiki.conf, one folder per language, and each page's
header and body, checked as they are read."""

import calendar
import difflib
import os
import re

import export_format as fmt
from code_page_reach import language_left_out, leave_out_unreadable_pages, page_share
from page_model import LANGUAGE_CODE, Config, SourcePage, compose
from source_files import CONFIG_NAME, PAGE_SUFFIX, ROUTE, check_address, read_lines


HEADER_KEYS = ("title", "route", "updated", "parent", "order", "url", "also")
REQUIRED_KEYS = ("title", "route", "updated")
_DATE = re.compile(r"(\d{4})-(\d{2})-(\d{2})(?:[ T](\d{2}):(\d{2})(?::(\d{2}))?)?$")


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
        if not ROUTE.match(route):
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
    if parent is not None and parent not in ("", "none") and not ROUTE.match(parent):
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
    leave_out_unreadable(config, folders, pages, report)
    return pages


def leave_out_unreadable(config, folders, pages, report):
    """Languages, and pages nothing leads to, mostly in scripts no reader's code page
    carries are left out: on every screen they would be rows of '?'."""
    shares = {code: {page.display: page_share(page) for page in pages[code]}
              for code in config.languages if code in folders}
    for code, by_page in shares.items():
        if language_left_out(folders[code], "the pages of %s are" % code, by_page.values(),
                             report):
            config.languages.remove(code)
            del pages[code]
    if not config.languages:
        report.error(CONFIG_NAME, 0, "no language is left to export")
        return
    leave_out_unreadable_pages(pages, report, shares)

"""One language of the export: its pages as the reader's page files, its INDEX.TXT and
its FILES.LST."""

import export_format as fmt
from code_page_reach import UnreachedTally
from export_markup import BodyRenderer
from file_list import file_list, reach_warning
from page_model import WEB_TARGET, LanguageExport, web_template
from source_files import CONFIG_NAME, check_address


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
    unreached = UnreachedTally()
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
        unreached.add(page.display, [page.title] + [line for line in page.body
                                                    if not line.startswith("%%")])
        built = build_page(page, code, wiki, numbers, config, report)
        if built is not None:
            pages.append(built)
    summary = unreached.warning()
    if summary:
        report.warning(code, 0, summary)
    index = "".join(line + line_end for line in index_lines).encode("utf-8")
    if len(index) > fmt.MAX_INDEX_BYTES:
        report.error(code, 0, "INDEX.TXT would be %d bytes: the reader reads %d"
                     % (len(index), fmt.MAX_INDEX_BYTES))
    export.files.append(("INDEX.TXT", index))
    for built in sorted(pages, key=lambda item: item.number):
        export.files.append((fmt.page_file_name(built.number), built.data))
    listing = file_list(export.files, line_end)
    if len(listing) > fmt.MAX_FILE_LIST_BYTES:
        report.error(code, 0, "FILES.LST would be %d bytes: the reader takes at most %d (too many pages)"
                     % (len(listing), fmt.MAX_FILE_LIST_BYTES))
    else:
        routes = {fmt.page_file_name(numbers[route]): route for route in listed}
        warning = reach_warning(code, listing, routes)
        if warning:
            report.warning(code, 0, warning)
    export.files.append(("FILES.LST", listing))
    export.page_count = len(pages_only)
    return export

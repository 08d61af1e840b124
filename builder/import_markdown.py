"""Pages of a Markdown wiki: a folder of .md files (a clone of a GitHub or Gollum
wiki, a Wiki.js export, or any folder of Markdown pages).

Every .md file of the folder and its subfolders is a page, except those whose
name starts with "_" (_Sidebar.md, _Footer.md) or ".".  The page's name is its
file name without .md, as the wiki's own links and addresses have it.  A
page's date is that of the last commit that changed it when the folder is a
git work tree (a clone gives every file the same time), otherwise the file's.
A page is titled as its kind of tree titles it (front matter, an opening level-1
heading, the file name); an mdBook's SUMMARY.md gives the contents, a GitHub
wiki's _Sidebar.md their order.  The text is parsed with markdown-it-py.
"""

import calendar
import html
import os
import re
import subprocess
import urllib.parse

import export_format as fmt
from block_emitter import MAX_LIST_DEPTH
from import_common import Importer, convert_page, page_source
from import_rules import assign_routes, check_web, need_module
from page_blocks import BREAK, Block, Span
from page_model import decode_text, web_template

_SCHEME = re.compile(r"[A-Za-z][A-Za-z0-9+.-]*:")
_BARE_URL = re.compile(r"https?://[^\s<>]*[^\s<>.,;:!?'\")\]]")
_FRONT_DATE = re.compile(r"(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2}))?)?")
_TAG = re.compile(r"<[^>]*>")
_BREAK_TAG = re.compile(r"<br\s*/?>", re.I)
_IMAGE_SUFFIXES = (".png", ".jpg", ".jpeg", ".gif", ".svg", ".webp", ".bmp")
# A list and its item are two levels of the parser: the content of an item of the
# deepest list the reader indents sits at this level, and what lies deeper is read flat.
FLAT_LEVEL = 2 * MAX_LIST_DEPTH + 2
# The parser's own limit drops the rest of a page: it stays above the flat level,
# with room for the nesting of links and emphasis inside a line.
PARSER_NESTING = FLAT_LEVEL + 40
_DEEP_MARKS = re.compile(r"((?:>|[ \t]+|(?:[-*+]|\d{1,9}[.)])(?=[ \t]|$))*)(.*)$")
_LIST_MARK = re.compile(r"[-*+]|\d{1,9}[.)]")


def deep_rule(state, start, end, silent):
    """Lists and quotes nested deeper than the reader indents: their lines are read as
    paragraphs of the deepest level without the marks of quotes, each item a paragraph
    that keeps its own mark, so that nothing of them is lost."""
    if state.level < FLAT_LEVEL or silent:
        return False
    paragraphs = []
    current = None
    number = start
    flattened = None
    while number < end:
        if not state.isEmpty(number) and state.sCount[number] < state.blkIndent:
            break       # the line belongs to a container further out
        line = state.getLines(number, number + 1, state.blkIndent, False)
        number += 1
        match = _DEEP_MARKS.match(line)
        marks, rest = _LIST_MARK.findall(match.group(1)), match.group(2).strip()
        if flattened is None and (marks or ">" in match.group(1)):
            flattened = number - 1
        if not marks and not rest:
            current = None
            continue
        if marks or current is None:
            mark = marks[-1] if marks else ""
            current = [number - 1, number, rest,
                       ("-" if mark in "-*+" else mark) if mark else ""]
            paragraphs.append(current)
        else:
            current[1] = number
            current[2] += "\n" + rest
    for first, last, content, mark in paragraphs:
        token = state.push("paragraph_open", "p", 1)
        token.map = [first, last]
        token.meta = {"mark": mark}
        token = state.push("inline", "", 0)
        token.content = content
        token.map = [first, last]
        token.children = []
        state.push("paragraph_close", "p", -1)
    if flattened is not None:
        state.env.setdefault("deep", []).append(flattened)
    state.line = number
    return True


_NOTE_DEFINITION = re.compile(r"\[\^([^\]\s]+)\]:[ \t]*(.*)$")
_NOTE_REFERENCE = re.compile(r"\[\^([^\]\s]+)\]")
_IMAGE_TAG = re.compile(r"<img\b[^>]*?\balt\s*=\s*(?:\"([^\"]*)\"|'([^']*)'|([^\s>]+))[^>]*>",
                        re.I)


def note_definition_rule(state, start, end, silent):
    """[^label]: text, and the indented lines that follow it: a note of the page, kept
    for its end."""
    if state.sCount[start] - state.blkIndent >= 4:
        return False
    first = state.bMarks[start] + state.tShift[start]
    match = _NOTE_DEFINITION.match(state.src[first:state.eMarks[start]])
    if not match:
        return False
    if silent:
        return True
    parts = [match.group(2)]
    line = start + 1
    while line < end:
        if state.isEmpty(line):
            if line + 1 < end and not state.isEmpty(line + 1) and \
                    state.sCount[line + 1] - state.blkIndent >= 4:
                parts.append("")
                line += 1
                continue
            break
        if state.sCount[line] - state.blkIndent < 4:
            break
        parts.append(state.src[state.bMarks[line] + state.tShift[line]:state.eMarks[line]])
        line += 1
    notes = state.env.setdefault("notes", {})
    notes.setdefault(match.group(1), (" ".join(p for p in parts if p).strip(), start))
    state.line = line
    return True


def note_reference_rule(state, silent):
    """[^label] where the page defines the note."""
    if not state.src.startswith("[^", state.pos):
        return False
    match = _NOTE_REFERENCE.match(state.src, state.pos)
    if not match or match.group(1) not in state.env.get("notes", {}):
        return False
    if not silent:
        token = state.push("note_reference", "", 0)
        token.meta = {"label": match.group(1)}
    state.pos = match.end()
    return True


def image_alternatives(text):
    """<img> tags as their alternative text."""
    return _IMAGE_TAG.sub(lambda m: " %s " % next(g for g in m.groups() if g is not None),
                          text)


def page_key(name):
    return re.sub(r"[\s_-]+", "-", name).strip("-").lower()


def front_matter(text):
    """The fields of a YAML front matter block (Wiki.js and others), and the text after it."""
    if not text.startswith("---\n"):
        return {}, text, 0
    end = text.find("\n---\n", 4)
    if end < 0:
        if text.endswith("\n---"):
            end = len(text) - 4
        else:
            return {}, text, 0
    fields = {}
    for line in text[4:end].split("\n"):
        key, colon, value = line.partition(":")
        if colon and key.strip() and not line.startswith(" "):
            fields[key.strip().lower()] = value.strip().strip("'\"")
    rest = text[end + 5:]
    return fields, rest, text[:end + 5].count("\n")


def front_date(text):
    match = _FRONT_DATE.match(text or "")
    if not match:
        return None
    try:
        seconds = calendar.timegm(tuple(int(g or 0) for g in match.groups()))
    except (ValueError, OverflowError):
        return None
    return seconds if 0 <= seconds <= fmt.MAX_UNSIGNED_32 else None


def git_dates(folder):
    """relative path -> time of the last commit that changed it, for files that are as
    committed; {} when the folder is no git work tree or git cannot tell."""
    # The folder's own git settings are not trusted to run anything.
    safe = ["git", "-c", "core.fsmonitor=false", "-c", "core.quotePath=false", "-C", folder]
    try:
        top = subprocess.run(safe + ["rev-parse", "--show-toplevel"], stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, timeout=60)
        if top.returncode != 0:
            return {}
        top_folder = top.stdout.decode("utf-8", "replace").strip()
        log = subprocess.run(safe + ["log", "--no-renames", "--no-ext-diff", "--no-textconv",
                                     "--format=%x01%ct", "--name-only", "--", "."],
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=300)
        status = subprocess.run(safe + ["status", "--porcelain=v1", "-z",
                                        "--untracked-files=all", "--", "."],
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=300)
    except (OSError, subprocess.SubprocessError):
        return {}
    if log.returncode != 0 or status.returncode != 0:
        return {}
    dates = {}
    when = None
    folder = os.path.realpath(folder)
    for line in log.stdout.decode("utf-8", "replace").split("\n"):
        if line.startswith("\x01"):
            when = int(line[1:]) if line[1:].isdigit() else None
        elif line and when is not None:
            path = os.path.relpath(os.path.join(top_folder, line), folder)
            dates.setdefault(os.path.normpath(path), when)
    for entry in status.stdout.decode("utf-8", "replace").split("\0"):
        if len(entry) > 3:
            path = os.path.relpath(os.path.join(top_folder, entry[3:]), folder)
            dates.pop(os.path.normpath(path), None)
    return dates


def gollum_rule(state, silent):
    """[[Page]] and [[text|Page]], as Gollum writes links."""
    src = state.src
    start = state.pos
    if not src.startswith("[[", start):
        return False
    end = src.find("]]", start + 2)
    if end < 0 or "\n" in src[start + 2:end] or end == start + 2:
        return False
    if not silent:
        token = state.push("gollum_link", "", 0)
        inside = src[start + 2:end]
        text, bar, target = inside.rpartition("|")
        token.meta = {"text": text if bar else target, "target": target}
    state.pos = end + 2
    return True


class MarkdownImporter(Importer):
    what = "Markdown wikis"

    def convert(self, report):
        markdown_it = need_module("markdown_it", "python3-markdown-it", self.what)
        if not os.path.isdir(self.source):
            report.error(self.source, 0, "not a folder")
            return None, None
        self.md = markdown_it.MarkdownIt("commonmark").enable(["table", "strikethrough"])
        self.md.options["maxNesting"] = PARSER_NESTING
        self.md.block.ruler.before("table", "deep", deep_rule)
        self.md.block.ruler.before("reference", "note_definition", note_definition_rule,
                                   {"alt": ["paragraph", "reference"]})
        self.md.inline.ruler.before("link", "note_reference", note_reference_rule)
        self.md.inline.ruler.before("link", "gollum", gollum_rule)
        files = []
        inside = os.path.realpath(self.source) + os.sep
        for root, dirs, names in os.walk(self.source):
            dirs[:] = sorted(d for d in dirs if not d.startswith("."))
            for name in sorted(names):
                if name.lower().endswith(".md") and not name.startswith(("_", ".")):
                    path = os.path.relpath(os.path.join(root, name), self.source)
                    # A wiki's repository is others' work: a link in it must not publish
                    # a file from elsewhere on this machine.
                    if not os.path.realpath(os.path.join(root, name)).startswith(inside):
                        report.warning(path, 0, "a link to a file outside the folder: left out")
                        continue
                    files.append(path)
        files.sort(key=lambda path: (path.count(os.sep), path))
        summary = next((name for name in ("SUMMARY.md", os.path.join("src", "SUMMARY.md"))
                        if name in files), None)
        if summary is not None:
            # An mdBook: its contents page is the contents, not a page of its own.
            files.remove(summary)
        if not files:
            report.error(self.source, 0, "the folder has no .md page")
            return None, None
        if len(files) > fmt.MAX_PAGES:
            report.error(self.source, 0, "the folder has %d pages: the reader's index holds %d"
                         % (len(files), fmt.MAX_PAGES))
            return None, None
        # A name given twice (in two folders) is told apart by its folder.
        self.names = {}
        for path in files:
            name = os.path.basename(path)[:-3]
            if page_key(name) in {page_key(n) for n in self.names.values()}:
                report.warning(path, 0, "a page named %s is in another folder too: this one is "
                               "%s, and links by the name go to the other" % (name, path[:-3]))
                name = path[:-3].replace(os.sep, "/")
            self.names[path] = name
        routes = assign_routes(list(self.names.values()), "-")
        self.routes = {path: routes[name] for path, name in self.names.items()}
        self.by_key = {}
        for path, name in self.names.items():
            self.by_key.setdefault(page_key(name), path)
            self.by_key.setdefault(page_key(path[:-3].replace(os.sep, "/")), path)
        places = self.summary_places(summary, files) if summary else \
            self.sidebar_places(files)
        flat = summary is None and any(page_key(path[:-3]) == "home" for path in files)
        dates = git_dates(self.source)
        pages = []
        for path in files:
            tokens, fields, offset, env = self.read(path, report)
            for line in env.get("deep", []):
                report.warning(path, line + 1 + offset, "lists or quotes nested deeper than "
                               "the reader shows (%d levels): what lies deeper is shown at "
                               "the deepest level" % (MAX_LIST_DEPTH + 1))
            name = self.names[path]
            place = places.get(path)
            title = (place and place[0]) or fields.get("title") or opening_title(tokens) or \
                file_title(path)
            stamp = front_date(fields.get("updated") or fields.get("date") or "")
            if stamp is None:
                stamp = dates.get(os.path.normpath(path))
            if stamp is None:
                try:
                    stamp = int(os.stat(os.path.join(self.source, path)).st_mtime)
                except OSError:
                    stamp = 0
            converter = MarkdownConverter(self, path, offset, report, env)
            blocks = convert_page(report, path, lambda: converter.convert(tokens))
            if blocks is None:
                continue
            url = ""
            if self.web:
                # A GitHub or Gollum wiki (it has a Home page) addresses a page by its name
                # wherever its file lies; a book or a site of folders by its path.
                # A book's pages are addressed from the folder of its contents.
                address = name if flat else \
                    os.path.relpath(path[:-3], os.path.dirname(summary or "") or ".")
                address = address.replace(os.sep, "/")
                address = address.replace(" ", "-")
                url = web_template(self.web, self.language,
                                   "/" + urllib.parse.quote(address, safe="/"))
            if place:
                order, parent = place[1], place[2]
            else:
                order, parent = (0 if page_key(name) == "home" else None), None
            page = self.finish_page(report, path, title, self.routes[path],
                                    max(0, min(stamp, fmt.MAX_UNSIGNED_32)), url, blocks, order)
            if parent is not None:
                page.fields["parent"] = (self.routes[parent], 0)
            pages.append(page)
        return os.path.basename(os.path.abspath(self.source)) or "wiki", pages

    def read(self, path, report):
        """The tokens of a file, its front matter, the lines that come before the text and
        what the parser found; report None: a file that is read for its links alone."""
        try:
            with open(os.path.join(self.source, path), "rb") as handle:
                data = handle.read()
        except OSError as problem:
            if report:
                report.warning(path, 0, "cannot read: %s (the page is empty)" % problem.strerror)
            data = b""
        text, bad = decode_text(data)
        if bad is not None and report:
            report.warning(path, bad[0], "not UTF-8 text (byte 0x%02X): such bytes show as '?'"
                           % bad[1])
        text = text.replace("\r\n", "\n").replace("\r", "\n")
        fields, rest, offset = front_matter(text)
        if report:
            rest = page_source(report, path, rest, offset + 1)
        env = {}
        return self.md.parse(rest, env), fields, offset, env

    def resolve(self, href, folder=""):
        """The route of a link to a page of the wiki, or None."""
        path = self.resolve_path(href, folder)
        return self.routes[path] if path is not None else None

    def resolve_path(self, href, folder=""):
        """The file of the page that a link from a page in folder leads to, or None: the
        link may name the page's file, its .html twin, or a folder with an index page."""
        target = urllib.parse.unquote(href.split("#", 1)[0].split("?", 1)[0]).strip()
        if not target:
            return None
        target = re.sub(r"\.(?:md|html?)$", "", target, flags=re.I).replace("\\", "/")
        near = os.path.normpath(os.path.join(folder, target)).replace(os.sep, "/")
        candidates = []
        for whole in (near, target):
            parts = [p for p in whole.split("/") if p not in ("", ".", "..")]
            if parts:
                candidates += ["/".join(parts), "/".join(parts) + "/index",
                               "/".join(parts) + "/README"]
        parts = [p for p in target.split("/") if p not in ("", ".", "..")]
        if parts:
            candidates.append(parts[-1])
        for candidate in candidates:
            path = self.by_key.get(page_key(candidate))
            if path is not None:
                return path
        return None

    def summary_places(self, summary, files):
        """path -> (title, order, parent path) of the pages that an mdBook's SUMMARY.md
        lists, in its order and at its levels."""
        tokens, _, _, _ = self.read(summary, None)
        folder = os.path.dirname(summary)
        places = {}
        stack = []          # (depth, path) of the entries above the current one
        depth = 0
        for token in tokens:
            if token.type in ("bullet_list_open", "ordered_list_open"):
                depth += 1
            elif token.type in ("bullet_list_close", "ordered_list_close"):
                depth -= 1
            elif token.type == "inline":
                children = token.children or []
                for k, child in enumerate(children):
                    if child.type != "link_open":
                        continue
                    href = urllib.parse.unquote(child.attrs.get("href", "").split("#")[0])
                    path = os.path.normpath(os.path.join(folder, href)) if href else None
                    if path not in files or path in places:
                        continue
                    end = next((j for j in range(k, len(children))
                                if children[j].type == "link_close"), len(children))
                    # Chapters before and after the numbered ones are on the top level too.
                    level = max(depth, 1)
                    while stack and stack[-1][0] >= level:
                        stack.pop()
                    title = inline_plain(children[k + 1:end]).strip()
                    places[path] = (title, len(places), stack[-1][1] if stack else None)
                    stack.append((level, path))
        return self.rest_after(places, files)

    def sidebar_places(self, files):
        """The order of a GitHub wiki's _Sidebar.md, when it has one."""
        if not os.path.isfile(os.path.join(self.source, "_Sidebar.md")):
            return {}
        tokens, _, _, _ = self.read("_Sidebar.md", None)
        places = {}
        for token in tokens:
            for child in (token.children or []) if token.type == "inline" else []:
                href = child.attrs.get("href", "") if child.type == "link_open" else \
                    child.meta["target"] if child.type == "gollum_link" else ""
                path = self.resolve_path(href) if href and not _SCHEME.match(href) else None
                if path is not None and path not in places:
                    places[path] = (None, len(places) + 1, None)
        if not places:
            return {}
        home = self.by_key.get("home")
        if home is not None and home not in places:
            places[home] = (None, 0, None)
        return self.rest_after(places, files)

    def rest_after(self, places, files):
        """Pages that the contents leave out come after those it lists."""
        for path in files:
            if path not in places:
                places[path] = (None, fmt.MAX_PAGES + len(places), None)
        return places


def opening_title(tokens):
    """The text of a level-1 heading that opens the page, or ""."""
    if len(tokens) > 1 and tokens[0].type == "heading_open" and tokens[0].tag == "h1":
        return inline_plain(tokens[1].children or []).strip()
    return ""


def file_title(path):
    """A page's title by its file name, with - as blanks, as GitHub and Gollum give it; an
    index page takes the name of its folder."""
    name = os.path.basename(path)[:-3]
    folder = os.path.basename(os.path.dirname(path))
    if name.lower() in ("index", "readme") and folder:
        name = folder
    return name.replace("-", " ")


def inline_plain(children):
    out = []
    for token in children:
        if token.type in ("text", "code_inline"):
            out.append(token.content)
        elif token.type in ("softbreak", "hardbreak"):
            out.append(" ")
        elif token.type == "image":
            out.append(inline_plain(token.children or []))
        elif token.type == "gollum_link":
            out.append(token.meta["text"])
    return "".join(out)


class MarkdownConverter:
    """The tokens of one page to blocks."""

    def __init__(self, importer, display, offset, report, env=None):
        self.importer = importer
        self.display = display
        self.offset = offset
        self.report = report
        self.missing = []
        self.env = env if env is not None else {}
        self.numbers = {}       # note label -> its number, in the order of first use

    def line_of(self, token):
        return (token.map[0] + 1 + self.offset) if token.map else 0

    def convert(self, tokens):
        blocks = []
        self.blocks(tokens, 0, len(tokens), blocks, 0)
        blocks += self.note_blocks()
        for line, name in self.missing:
            self.report.warning(self.display, line, "link to %s: no such page in the folder "
                                "(kept as text)" % name)
        return blocks

    def note_blocks(self):
        """The notes at the page's end, numbered as the text refers to them; a note that
        the text never names comes after them, so that none is lost."""
        notes = self.env.get("notes", {})
        for label in notes:
            self.numbers.setdefault(label, len(self.numbers) + 1)
        blocks = []
        for label, number in sorted(self.numbers.items(), key=lambda item: item[1]):
            text, line = notes[label]
            line += 1 + self.offset
            if not blocks:
                blocks.append(Block("rule", line))
            inline = self.importer.md.parseInline(text, self.env)
            spans = self.inline(inline[0], line) if inline else []
            blocks.append(Block("item", line, [Span("[%d] " % number)] + spans, mark="-"))
        return blocks

    def blocks(self, tokens, start, end, out, depth):
        k = start
        while k < end:
            token = tokens[k]
            kind = token.type
            line = self.line_of(token)
            if kind == "heading_open":
                level = min(int(token.tag[1]), 3)
                out.append(Block("heading", line, self.inline(tokens[k + 1], line),
                                 level=level))
                k = close_of(tokens, k) + 1
            elif kind == "paragraph_open":
                spans = self.inline(tokens[k + 1], line)
                mark = (token.meta or {}).get("mark")
                if mark:
                    # An item of a list nested deeper than the reader indents.
                    out.append(Block("item", line, spans, depth=depth, mark=mark))
                else:
                    out.append(Block("para", line, spans))
                k = close_of(tokens, k) + 1
            elif kind in ("fence", "code_block"):
                out.append(Block("pre", line, lines=token.content.rstrip("\n").split("\n")))
                k += 1
            elif kind == "hr":
                out.append(Block("rule", line))
                k += 1
            elif kind in ("bullet_list_open", "ordered_list_open"):
                close = close_of(tokens, k)
                self.list(tokens, k, close, out, depth)
                k = close + 1
            elif kind == "blockquote_open":
                close = close_of(tokens, k)
                inner = []
                self.blocks(tokens, k + 1, close, inner, 0)
                paragraphs = []
                for block in inner:
                    if block.kind == "pre":
                        paragraphs.extend([Span(text)] for text in block.lines)
                    elif block.kind == "quote":
                        paragraphs.extend(block.paragraphs)
                    elif block.kind == "item":
                        paragraphs.append([Span(block.mark.replace("-", "\u2022") + " ")] +
                                          block.spans)
                    elif block.kind == "table":
                        paragraphs.extend(sum((cell + [Span(" ")] for cell in cells), [])
                                          for _, cells in block.rows)
                    elif block.spans:
                        paragraphs.append(block.spans)
                out.append(Block("quote", line, paragraphs=paragraphs))
                k = close + 1
            elif kind == "table_open":
                close = close_of(tokens, k)
                out.append(self.table(tokens, k, close, line))
                k = close + 1
            elif kind == "html_block":
                text = image_alternatives(re.sub(r"<!--.*?-->", "", token.content, flags=re.S))
                text = _BREAK_TAG.sub("\n", text)
                for part in re.split(r"\n\s*\n", _TAG.sub("", text)):
                    part = html.unescape(part).strip()
                    if part:
                        spans = []
                        for n, piece in enumerate(part.split("\n")):
                            if n:
                                spans.append(BREAK)
                            spans.append(Span(piece))
                        out.append(Block("para", line, spans))
                k += 1
            else:
                k += 1

    def list(self, tokens, start, close, out, depth):
        ordered = tokens[start].type == "ordered_list_open"
        number = int(tokens[start].attrs.get("start", 1) or 1) if ordered else 0
        k = start + 1
        while k < close:
            token = tokens[k]
            if token.type != "list_item_open":
                k += 1
                continue
            end = close_of(tokens, k)
            inner = []
            self.blocks(tokens, k + 1, end, inner, depth + 1)
            mark = "%d." % number if ordered and 0 <= number <= 999 else "-"
            number += 1
            spans = []
            rest = []
            for block in inner:
                if block.kind == "para" and not rest:
                    if spans:
                        spans.append(BREAK)
                    spans.extend(block.spans)
                else:
                    rest.append(block)
            out.append(Block("item", self.line_of(token), spans, depth=depth, mark=mark,
                             gap=k == start + 1 and depth == 0))
            for block in rest:
                if block.kind == "para":
                    block = Block("indent", block.line, block.spans, depth=depth + 1)
                out.append(block)
            k = end + 1

    def table(self, tokens, start, close, line):
        rows = []
        alignments = []
        header = False
        row = None
        k = start + 1
        while k < close:
            token = tokens[k]
            if token.type == "thead_open":
                header = True
            elif token.type == "tbody_open":
                header = False
            elif token.type == "tr_open":
                row = []
            elif token.type == "tr_close":
                rows.append((header, row))
                row = None
            elif token.type in ("th_open", "td_open"):
                style = token.attrs.get("style", "") or ""
                align = {"text-align:right": "right", "text-align:center": "center"}.get(
                    style, None)
                if not rows and row is not None:
                    alignments.append(align)
                row.append(self.inline(tokens[k + 1], line))
                k = close_of(tokens, k)
            k += 1
        return Block("table", line, rows=rows, alignments=alignments)

    def inline(self, token, line):
        spans = []
        styles = []
        links = []

        def style():
            return styles[-1] if styles else None

        def link():
            return links[-1] if links else None

        def text(value, forced=None):
            if not value:
                return
            if link() is None and forced is None:
                position = 0
                for match in _BARE_URL.finditer(value):
                    spans.append(Span(value[position:match.start()], style()))
                    spans.append(Span(match.group(0), style(), check_web(match.group(0))))
                    position = match.end()
                value = value[position:]
            spans.append(Span(value, forced or style(), link()))

        for child in token.children or []:
            kind = child.type
            if kind == "text":
                text(child.content)
            elif kind == "softbreak":
                spans.append(Span(" ", style(), link()))
            elif kind == "hardbreak":
                spans.append(BREAK)
            elif kind == "em_open":
                styles.append("i")
            elif kind == "strong_open":
                styles.append("b")
            elif kind in ("em_close", "strong_close"):
                if styles:
                    styles.pop()
            elif kind == "code_inline":
                text(child.content, "c")
            elif kind == "link_open":
                links.append(self.target(child.attrs.get("href", ""), line))
            elif kind == "link_close":
                if links:
                    links.pop()
            elif kind == "image":
                text(inline_plain(child.children or []))
            elif kind == "html_inline":
                if _BREAK_TAG.fullmatch(child.content.strip()):
                    spans.append(BREAK)
                elif _IMAGE_TAG.match(child.content):
                    text(image_alternatives(child.content))
            elif kind == "note_reference":
                label = child.meta["label"]
                text("[%d]" % self.numbers.setdefault(label, len(self.numbers) + 1), "")
            elif kind == "gollum_link":
                target = child.meta["target"]
                shown = child.meta["text"]
                if target.lower().endswith(_IMAGE_SUFFIXES):
                    continue
                links.append(self.target(target, line, False) if link() is None else link())
                text(shown.partition("#")[0] if shown == target else shown)
                links.pop()
        return spans

    def target(self, href, line, relative=True):
        """The target of a link: a Markdown link's address is relative to the page's
        folder, a wiki link names a page wherever it lies."""
        href = href.strip()
        if _SCHEME.match(href):
            return check_web(href)
        if href.startswith("#") or href.lower().endswith(_IMAGE_SUFFIXES):
            return None
        route = self.importer.resolve(href, os.path.dirname(self.display) if relative else "")
        if route is None:
            name = urllib.parse.unquote(href)
            if name not in [m for _, m in self.missing]:
                self.missing.append((line, name))
        return route


def close_of(tokens, start):
    """The index of the token that closes the one at start."""
    depth = 0
    for k in range(start, len(tokens)):
        depth += tokens[k].nesting
        if depth == 0:
            return k
    return len(tokens) - 1


"""Pages of a Markdown wiki: a folder of .md files (a clone of a GitHub or Gollum
wiki, a Wiki.js export, or any folder of Markdown pages).

Every .md file of the folder and its subfolders is a page, except those whose
name starts with "_" (_Sidebar.md, _Footer.md) or ".".  The page's name is its
file name without .md, as the wiki's own links and addresses have it.  A
page's date is that of the last commit that changed it when the folder is a
git work tree (a clone gives every file the same time), otherwise the file's.
The text is parsed with markdown-it-py.
"""

import calendar
import html
import os
import re
import subprocess
import urllib.parse

import export_format as fmt
from import_common import (BREAK, Block, Importer, Span, assign_routes, check_web,
                           convert_page, need_module)
from page_model import decode_text, web_template

_SCHEME = re.compile(r"[A-Za-z][A-Za-z0-9+.-]*:")
_BARE_URL = re.compile(r"https?://[^\s<>]*[^\s<>.,;:!?'\")\]]")
_FRONT_DATE = re.compile(r"(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2}))?)?")
_TAG = re.compile(r"<[^>]*>")
_BREAK_TAG = re.compile(r"<br\s*/?>", re.I)
_IMAGE_SUFFIXES = (".png", ".jpg", ".jpeg", ".gif", ".svg", ".webp", ".bmp")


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
        self.md = markdown_it.MarkdownIt("commonmark").enable("table")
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
        dates = git_dates(self.source)
        pages = []
        for path in files:
            tokens, fields, offset = self.read(path, report)
            name = self.names[path]
            title = fields.get("title") or first_heading(tokens) or \
                os.path.basename(name).replace("-", " ")
            stamp = front_date(fields.get("updated") or fields.get("date") or "")
            if stamp is None:
                stamp = dates.get(os.path.normpath(path))
            if stamp is None:
                try:
                    stamp = int(os.stat(os.path.join(self.source, path)).st_mtime)
                except OSError:
                    stamp = 0
            converter = MarkdownConverter(self, path, offset, report)
            blocks = convert_page(report, path, lambda: converter.convert(tokens))
            if blocks is None:
                continue
            url = ""
            if self.web:
                url = web_template(self.web, self.language,
                                   "/" + urllib.parse.quote(name.replace(" ", "-"), safe="/"))
            home = page_key(name) == "home"
            pages.append(self.finish_page(report, path, title, self.routes[path],
                                          max(0, min(stamp, fmt.MAX_UNSIGNED_32)), url, blocks,
                                          0 if home else None))
        return os.path.basename(os.path.abspath(self.source)) or "wiki", pages

    def read(self, path, report):
        try:
            with open(os.path.join(self.source, path), "rb") as handle:
                data = handle.read()
        except OSError as problem:
            report.warning(path, 0, "cannot read: %s (the page is empty)" % problem.strerror)
            data = b""
        text, bad = decode_text(data)
        if bad is not None:
            report.warning(path, bad[0], "not UTF-8 text (byte 0x%02X): such bytes show as '?'"
                           % bad[1])
        text = text.replace("\r\n", "\n").replace("\r", "\n")
        fields, rest, offset = front_matter(text)
        return self.md.parse(rest), fields, offset

    def resolve(self, href):
        """The route of a link to a page of the wiki, or None."""
        target = urllib.parse.unquote(href.split("#", 1)[0].split("?", 1)[0]).strip()
        if not target:
            return None
        if target.lower().endswith(".md"):
            target = target[:-3]
        parts = [p for p in target.replace("\\", "/").split("/") if p not in ("", ".", "..")]
        if not parts:
            return None
        for candidate in ("/".join(parts), parts[-1]):
            path = self.by_key.get(page_key(candidate))
            if path is not None:
                return self.routes[path]
        return None


def first_heading(tokens):
    for k, token in enumerate(tokens):
        if token.type == "heading_open" and k + 1 < len(tokens):
            text = inline_plain(tokens[k + 1].children or [])
            if text.strip():
                return text.strip()
    return ""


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

    def __init__(self, importer, display, offset, report):
        self.importer = importer
        self.display = display
        self.offset = offset
        self.report = report
        self.missing = []

    def line_of(self, token):
        return (token.map[0] + 1 + self.offset) if token.map else 0

    def convert(self, tokens):
        blocks = []
        self.blocks(tokens, 0, len(tokens), blocks, 0)
        for line, name in self.missing:
            self.report.warning(self.display, line, "link to %s: no such page in the folder "
                                "(kept as text)" % name)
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
                text = re.sub(r"<!--.*?-->", "", token.content, flags=re.S)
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
            elif kind == "gollum_link":
                target = child.meta["target"]
                shown = child.meta["text"]
                if target.lower().endswith(_IMAGE_SUFFIXES):
                    continue
                links.append(self.target(target, line) if link() is None else link())
                text(shown.partition("#")[0] if shown == target else shown)
                links.pop()
        return spans

    def target(self, href, line):
        href = href.strip()
        if _SCHEME.match(href):
            return check_web(href)
        if href.startswith("#") or href.lower().endswith(_IMAGE_SUFFIXES):
            return None
        route = self.importer.resolve(href)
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


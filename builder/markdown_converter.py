"""One page of a Markdown wiki: its markdown-it tokens to blocks."""

import html
import os
import re
import urllib.parse

from import_rules import check_web
from markdown_rules import IMAGE_TAG, SCHEME, image_alternatives
from page_blocks import BREAK, Block, Span


_BARE_URL = re.compile(r"https?://[^\s<>]*[^\s<>.,;:!?'\")\]]")
_TAG = re.compile(r"<[^>]*>")
_BREAK_TAG = re.compile(r"<br\s*/?>", re.I)
_IMAGE_SUFFIXES = (".png", ".jpg", ".jpeg", ".gif", ".svg", ".webp", ".bmp")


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
                elif IMAGE_TAG.match(child.content):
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
        if SCHEME.match(href):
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

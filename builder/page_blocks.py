"""A converted page as the importers describe it: blocks of styled spans."""

import re

from import_rules import clean_text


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

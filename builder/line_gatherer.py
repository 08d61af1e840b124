"""The blocks of a page's wikitext as the walker finds them, gathered line by line."""

import re

from page_blocks import BREAK, Block, Span, is_break, plain


class LineGatherer:
    """Gathers the blocks of wikitext line by line as MediaWiki reads it: paragraphs,
    list lines, preformatted lines and whole blocks, in the style and link in force."""

    def __init__(self, line, inline=False):
        self.line = line
        self.inline = inline
        self.blocks = []
        self.styles = []
        self.link = None
        self.prefix = ""
        self.spans = []
        self.pre_line = False
        self.at_line_start = True
        self.paragraph = []
        self.paragraph_line = line
        self.pre_lines = []
        self.counters = {}
        self.gap = False

    def style(self):
        return self.styles[-1] if self.styles else None

    def add(self, text, style="inherit"):
        if not text:
            return
        if self.at_line_start and not self.inline and not self.prefix and text.startswith(" ") \
                and not self.spans:
            self.pre_line = True
            text = text[1:]
        self.at_line_start = False
        self.spans.append(Span(text, self.style() if style == "inherit" else style, self.link))

    def add_break(self):
        self.at_line_start = False
        self.spans.append(BREAK)

    def end_line(self):
        spans, self.spans = self.spans, []
        prefix, self.prefix = self.prefix, ""
        pre, self.pre_line = self.pre_line, False
        self.at_line_start = True
        if self.inline:
            if spans:
                if self.paragraph:
                    self.paragraph.append(Span(" "))
                self.paragraph.extend(spans)
            return
        if pre and plain(spans).strip():
            self.flush_paragraph()
            self.pre_lines.append(plain(spans))
            return
        self.flush_pre()
        if prefix:
            self.flush_paragraph()
            self.list_line(prefix, spans)
            return
        if not plain(spans).strip():
            self.flush_paragraph()
            self.counters = {}
            self.gap = True
            return
        if not self.paragraph:
            self.paragraph_line = self.line
        else:
            self.paragraph.append(Span(" "))
        self.paragraph.extend(spans)

    def list_line(self, prefix, spans):
        depth = len(prefix) - 1
        kind = prefix[-1]
        gap, self.gap = self.gap, False
        for key in list(self.counters):
            # A deeper list, or one that another kind of list has closed, starts again.
            if not prefix.startswith(key):
                del self.counters[key]
        if kind == "*":
            self.blocks.append(Block("item", self.line, spans, depth=depth, mark="-", gap=gap))
        elif kind == "#":
            number = self.counters.get(prefix, 0) + 1
            self.counters[prefix] = number
            self.blocks.append(Block("item", self.line, spans, depth=depth,
                                     mark="%d." % number if number <= 999 else "-", gap=gap))
        elif kind == ";":
            self.blocks.append(Block("term", self.line, spans, depth=depth, gap=gap))
        elif (len(prefix) > 1 and prefix[-2] in "*#" and self.blocks and
              self.blocks[-1].kind == "item" and self.blocks[-1].depth == depth - 1):
            # "#:" goes on with the item above, under its text.
            self.blocks[-1].spans = self.blocks[-1].spans + [BREAK] + spans
        else:
            self.blocks.append(Block("indent", self.line, spans, depth=depth + 1, gap=gap))

    def flush_paragraph(self):
        if self.inline:
            return
        if self.spans:
            self.end_line()
        if self.paragraph:
            self.blocks.append(Block("para", self.paragraph_line, empty_brackets(
                self.paragraph)))
            self.paragraph = []
            self.gap = False

    def flush_pre(self):
        if self.pre_lines:
            self.blocks.append(Block("pre", self.line, lines=self.pre_lines))
            self.pre_lines = []

    def block(self, block):
        """A block-level element: what came before ends."""
        if self.inline:
            if block.kind in ("para", "heading", "item", "term", "indent"):
                self.paragraph.extend(block.spans + [Span(" ")])
            elif block.kind == "pre":
                self.paragraph.append(Span(" ".join(block.lines) + " ", "c", self.link))
            elif block.kind == "table":
                for _, cells in block.rows:
                    for cell in cells:
                        self.paragraph.extend(cell + [Span(" ")])
            elif block.kind == "quote":
                for paragraph in block.paragraphs:
                    self.paragraph.extend(paragraph + [Span(" ")])
            return
        if self.spans:
            self.end_line()
        self.flush_pre()
        self.flush_paragraph()
        self.blocks.append(block)

    def finish(self):
        if self.spans or self.prefix:
            self.end_line()
        self.flush_pre()
        self.flush_paragraph()
        return self.blocks

    def inline_spans(self):
        if self.spans:
            self.end_line()
        spans = self.paragraph
        self.paragraph = []
        return spans

    def block_boundary(self):
        if self.spans:
            self.end_line()
        self.flush_pre()
        self.flush_paragraph()


_EMPTY_BRACKETS = re.compile(r"(?:^|\s)\(\s*(?:[;,]\s*)*\)|(?<=\s\()\s*[;,]\s*|"
                             r"\s*[;,]\s*(?=\))")


def empty_brackets(spans):
    """A paragraph without the "()" and "(; " that a left-out template (a pronunciation,
    say) leaves: neighbouring spans of one style and link are read as one text."""
    merged = []
    for span in spans:
        if merged and not is_break(span) and not is_break(merged[-1]) and \
                merged[-1].style == span.style and merged[-1].link == span.link:
            merged[-1] = Span(merged[-1].text + span.text, span.style, span.link)
        else:
            merged.append(span)
    out = []
    for span in merged:
        if not is_break(span) and "(" in span.text and span.style != "c":
            span = Span(_EMPTY_BRACKETS.sub("", span.text), span.style, span.link)
        out.append(span)
    return out

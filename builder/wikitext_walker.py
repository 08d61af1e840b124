"""The wikitext walker: the nodes of a page's wikicode to blocks."""

import html
import re

from import_rules import check_web
from line_gatherer import LineGatherer
from page_blocks import Block, Span, is_break, plain
from template_renderer import TemplateRenderer
from template_values import subscript, superscript
from wikitext_tables import TableReader


# Tags whose content is not text of the page.
DROPPED_TAGS = {"gallery", "imagemap", "timeline", "score", "graph", "templatedata", "maplink",
                "mapframe", "includeonly", "categorytree", "inputbox", "charinsert",
                "indicator", "templatestyles", "style", "script", "section", "hiero",
                "languages", "translate-ignore", "noexport"}
RAW_PRE_TAGS = {"syntaxhighlight", "source"}
CODE_TAGS = {"code", "tt", "kbd", "samp", "var", "math", "chem", "ce"}
BOLD_TAGS = {"b", "strong"}
ITALIC_TAGS = {"i", "em", "cite", "dfn"}
BLOCK_TAGS = {"div", "center", "p", "figure", "figcaption", "caption", "noinclude",
              "onlyinclude", "poem"}
HEADING_TAGS = {"h1": 1, "h2": 2, "h3": 3, "h4": 4, "h5": 5, "h6": 6}
_MAGIC_WORD = re.compile(r"__[A-Z][A-Z0-9_]*__")
_MARKUP = re.compile(r"[\[\]'<>{}&_~=]|://")
_TRAIL = re.compile(r"[^\W\d_]+")


class Walker:
    """Walks wikicode node by node, as MediaWiki reads it, into the blocks its gatherer
    holds."""

    def __init__(self, page, line, inline=False):
        self.page = page
        self.mw = page.mw
        self.out = LineGatherer(line, inline)
        self.trail = None

    def sub_blocks(self, nodes):
        walker = Walker(self.page, self.out.line)
        # A cell or a quotation starts mid-line: a blank there makes no preformatted text.
        walker.out.at_line_start = False
        walker.out.styles = list(self.out.styles)
        walker.walk(nodes)
        return walker.out.finish()

    def walk_top(self, nodes):
        position_lines = self.out.line
        for node in nodes:
            source = str(node)
            self.walk([node])
            position_lines += source.count("\n")
            self.out.line = position_lines

    def walk(self, nodes):
        for node in nodes:
            self.node(node)

    def node(self, node):
        nodes = self.mw.nodes
        trail, self.trail = self.trail, None
        if isinstance(node, nodes.Text):
            value = node.value
            match = _TRAIL.match(value) if trail else None
            if match:
                # Letters right after a link belong to its text: [[dog]]s
                self.out.spans.append(Span(match.group(0), trail[1], trail[0]))
                value = value[match.end():]
            self.text(value)
            return
        if isinstance(node, nodes.Comment):
            return
        if not isinstance(node, nodes.Tag):
            # Whatever a template shows, the line no longer starts with a blank.
            self.out.at_line_start = False
        if isinstance(node, nodes.HTMLEntity):
            self.out.add(node.normalize())
        elif isinstance(node, nodes.Heading):
            spans = self.inline_of(node.title.nodes)
            self.out.block(Block("heading", self.out.line, spans, level=max(1, node.level - 1)))
        elif isinstance(node, nodes.Wikilink):
            self.wikilink(node)
        elif isinstance(node, nodes.ExternalLink):
            self.external(node)
        elif isinstance(node, nodes.Tag):
            self.tag(node)
        elif isinstance(node, nodes.Template):
            TemplateRenderer(self).template(node)
        # Comments, template arguments and the rest show nothing.

    def wikitext(self, text, style=None):
        """Wikitext that a template gives, walked inline where the template stood."""
        text = re.sub(r"\s*\n\s*", " ", text)
        if not text.strip():
            return
        if not _MARKUP.search(text):
            # Plain words need no parsing, which would only give them back.
            self.out.add(text, style or "inherit")
            return
        if style:
            self.out.styles.append(style)
        self.walk(self.mw.parse(text).nodes)
        if style:
            self.out.styles.pop()

    def spans_of(self, text):
        """Inline spans of wikitext that a template gives."""
        if not _MARKUP.search(text):
            return [Span(text, self.out.style(), self.out.link)]
        return self.inline_of(self.mw.parse(text).nodes)

    def text(self, value):
        value = _MAGIC_WORD.sub("", value)
        pieces = value.split("\n")
        for k, piece in enumerate(pieces):
            if k > 0:
                if self.out.inline:
                    self.out.spans.append(Span(" ", None, self.out.link))
                else:
                    self.out.end_line()
                    self.out.line += 1
            if piece:
                self.out.add(piece)

    def inline_of(self, nodes):
        walker = Walker(self.page, self.out.line, inline=True)
        walker.out.styles = list(self.out.styles)
        walker.out.link = self.out.link
        walker.walk(nodes)
        return walker.out.inline_spans()

    def wikilink(self, node):
        answer = self.page.link(node, self)
        if answer is None:
            return
        kind, text, target = answer
        if text is not None and str(text).strip():
            spans = self.inline_of(text.nodes)
        else:
            shown = str(node.title).strip().lstrip(":")
            if text is not None:
                # The pipe trick: [[Page (thing)|]] shows "Page".
                shown = re.sub(r"\s*\([^)]*\)\s*$", "", shown.partition(":")[2] or shown)
            spans = [Span(html.unescape(shown), self.out.style())]
        self.out.at_line_start = False
        link = target if kind == "page" and self.out.link is None else self.out.link
        for span in spans:
            if is_break(span):
                self.out.spans.append(Span(" ", self.out.style(), link))
            else:
                self.out.spans.append(Span(span.text, span.style, link))
        self.trail = (link, self.out.style()) if kind == "page" and link else None

    def external(self, node):
        url = str(node.url).strip()
        if url.startswith("//"):
            url = "https:" + url
        target = check_web(html.unescape(url))
        if node.title is not None and str(node.title).strip():
            spans = self.inline_of(node.title.nodes)
        else:
            spans = [Span(url, self.out.style())]
        link = target if self.out.link is None else self.out.link
        self.out.at_line_start = False
        for span in spans:
            if not is_break(span):
                self.out.spans.append(Span(span.text, span.style, link))

    def tag(self, node):
        name = str(node.tag).strip().lower()
        markup = node.wiki_markup
        if markup and name in ("li", "dt", "dd") and not self.out.inline:
            if name == "dd" and self.out.prefix.endswith(";") and self.out.spans:
                # "; term : definition" on one line
                term_prefix = self.out.prefix
                self.out.end_line()
                self.out.prefix = term_prefix[:-1] + ":"
            else:
                self.out.prefix += markup[-1] if name != "li" else markup
            self.out.at_line_start = False
            return
        if name == "hr":
            self.out.block(Block("rule", self.out.line))
            return
        if name == "br":
            self.out.add_break()
            return
        if name in DROPPED_TAGS:
            return
        if name == "ref":
            self.page.note(node, self)
            return
        if name == "references":
            if node.contents is not None:
                # Notes given inside <references> are defined there.
                for child in node.contents.nodes:
                    if isinstance(child, self.mw.nodes.Tag) and str(child.tag).lower() == "ref":
                        self.page.note(child, Walker(self.page, self.out.line, inline=True))
            TemplateRenderer(self).references()
            return
        contents = node.contents.nodes if node.contents is not None else []
        if name == "nowiki":
            self.out.add(html.unescape(str(node.contents or "")))
            return
        if name == "pre" or name in RAW_PRE_TAGS:
            raw = str(node.contents or "")
            if name == "pre":
                raw = html.unescape(raw)
            if self.out.inline or (name in RAW_PRE_TAGS and node.has("inline")):
                self.out.add(re.sub(r"\s+", " ", raw), "c")
                return
            lines = raw.strip("\n").split("\n")
            self.out.block(Block("pre", self.out.line, lines=[line.rstrip() for line in lines]))
            return
        if name == "table":
            tables = TableReader(self)
            if tables.holds_table(node):
                # A table that lays out other tables: its cells one after another, so that
                # the tables inside keep their rows.
                tables.layout_table(node)
                return
            self.out.block(tables.table(node))
            return
        if name in HEADING_TAGS:
            self.out.block(Block("heading", self.out.line, self.inline_of(contents),
                             level=max(1, HEADING_TAGS[name] - 1)))
            return
        if name == "blockquote":
            blocks = self.sub_blocks(contents)
            paragraphs = [b.spans for b in blocks if b.spans] + \
                [[Span(line)] for b in blocks if b.kind == "pre" for line in b.lines]
            self.out.block(Block("quote", self.out.line, paragraphs=paragraphs))
            return
        if name in ("ul", "ol", "dl"):
            self.html_list(node, name, 0)
            return
        if name == "poem":
            self.poem(str(node.contents or ""))
            return
        if name in BLOCK_TAGS and not self.out.inline:
            self.out.block_boundary()
            self.walk(contents)
            self.out.block_boundary()
            return
        if name in ("sub", "sup"):
            spans = self.inline_of(contents)
            text = plain(spans).strip()
            mark = (superscript(text) if name == "sup" else subscript(text))[:1]
            if text and mark in "^_" and not text.startswith(mark):
                self.out.spans.append(Span(mark, self.out.style(), self.out.link))
            self.out.at_line_start = False
            self.out.spans.extend(spans)
            return
        style = None
        if name in CODE_TAGS:
            if name in ("math", "chem", "ce"):
                self.out.add(str(node.contents or "").strip(), "c")
                return
            style = "c"
        elif name in BOLD_TAGS:
            style = "b"
        elif name in ITALIC_TAGS:
            style = "i"
        elif name == "mark":
            style = "h"
        if style:
            self.out.styles.append(style)
            self.walk(contents)
            self.out.styles.pop()
        else:
            self.walk(contents)

    def poem(self, text):
        code = self.mw.parse(text.strip("\n"))
        self.out.block_boundary()
        lines = str(code).split("\n")
        for k, line in enumerate(lines):
            if k:
                self.out.add_break()
            self.walk(self.mw.parse(line).nodes)
        self.out.block_boundary()

    def html_list(self, node, name, depth):
        number = 0
        for child in (node.contents.nodes if node.contents is not None else []):
            if not isinstance(child, self.mw.nodes.Tag):
                continue
            tag = str(child.tag).lower()
            inner = child.contents.nodes if child.contents is not None else []
            nested = [n for n in inner if isinstance(n, self.mw.nodes.Tag)
                      and str(n.tag).lower() in ("ul", "ol", "dl")]
            rest = [n for n in inner if n not in nested]
            spans = self.inline_of(rest)
            if tag == "li":
                number += 1
                mark = "%d." % number if name == "ol" and number <= 999 else "-"
                self.out.block(Block("item", self.out.line, spans, depth=depth, mark=mark))
            elif tag == "dt":
                self.out.block(Block("term", self.out.line, spans, depth=depth))
            elif tag == "dd":
                self.out.block(Block("indent", self.out.line, spans, depth=depth + 1))
            for sub in nested:
                self.html_list(sub, str(sub.tag).lower(), depth + 1)

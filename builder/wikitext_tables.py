"""Tables of wikitext, read into the rows of a table block."""

import re

from page_blocks import Block, Span, is_break, plain


class TableReader:
    """The tables of wikitext: a grid of cells for the page, or, for a table that lays
    out other tables, its cells one after another."""

    def __init__(self, walker):
        self.walker = walker
        self.mw = walker.mw
        self.out = walker.out

    def table(self, node):
        rows = []
        caption = []
        loose = []
        for child in (node.contents.nodes if node.contents is not None else []):
            if not isinstance(child, self.mw.nodes.Tag):
                continue
            tag = str(child.tag).lower()
            if tag == "tr":
                if loose:
                    rows.append(loose)
                    loose = []
                rows.append([c for c in (child.contents.nodes if child.contents else [])
                             if isinstance(c, self.mw.nodes.Tag)
                             and str(c.tag).lower() in ("td", "th")])
            elif tag in ("td", "th"):
                if tag == "td" and child.wiki_markup == "|" and not rows and not loose and \
                        str(child.contents).startswith("+"):
                    caption = self.walker.inline_of(child.contents.nodes)
                    if caption and caption[0].text.startswith("+"):
                        caption[0] = Span(caption[0].text[1:], caption[0].style,
                                          caption[0].link)
                    continue
                loose.append(child)
            elif tag == "caption":
                caption = self.walker.inline_of(child.contents.nodes if child.contents else [])
            elif tag in ("thead", "tbody", "tfoot"):
                for row in (child.contents.nodes if child.contents else []):
                    if isinstance(row, self.mw.nodes.Tag) and str(row.tag).lower() == "tr":
                        rows.append([c for c in (row.contents.nodes if row.contents else [])
                                     if isinstance(c, self.mw.nodes.Tag)
                                     and str(c.tag).lower() in ("td", "th")])
        if loose:
            rows.append(loose)
        grid = []
        spanned = {}        # column -> rows it is still taken for
        for cells in rows:
            if not cells:
                continue
            row = []
            header = all(str(c.tag).lower() == "th" for c in cells)
            for cell in cells:
                while spanned.get(len(row), 0) > 0:
                    spanned[len(row)] -= 1
                    row.append([])
                spans = self.cell_spans(cell)
                if str(cell.tag).lower() == "th" and not header:
                    spans = [Span(s.text, "b", s.link) for s in spans]
                columns = attribute_number(cell, "colspan")
                down = attribute_number(cell, "rowspan")
                for k in range(columns):
                    if down > 1:
                        spanned[len(row)] = down - 1
                    row.append(spans if k == 0 else [])
            while any(spanned.get(c, 0) > 0 for c in range(len(row), len(row) + 64)):
                if spanned.get(len(row), 0) > 0:
                    spanned[len(row)] -= 1
                row.append([])
            grid.extend((header, line) for line in cell_lines(row))
        block = Block("table", self.out.line, rows=grid)
        if caption:
            self.out.block(Block("para", self.out.line,
                                 [Span(s.text, "b", s.link) for s in caption]))
        return block

    def holds_table(self, node):
        for tag in node.contents.filter_tags(recursive=True) if node.contents else []:
            if str(tag.tag).strip().lower() == "table":
                return True
        return False

    def layout_table(self, node):
        self.out.block_boundary()
        for child in node.contents.filter_tags(recursive=False) if node.contents else []:
            tag = str(child.tag).strip().lower()
            if tag in ("tr", "thead", "tbody", "tfoot"):
                self.layout_table(child)
            elif tag in ("td", "th", "caption"):
                for block in self.walker.sub_blocks(child.contents.nodes if child.contents else []):
                    self.out.block(block)
        self.out.block_boundary()

    def cell_spans(self, cell):
        blocks = self.walker.sub_blocks(cell.contents.nodes if cell.contents is not None else [])
        spans = []
        for block in blocks:
            if block.kind == "pre":
                spans.append(Span(" ".join(block.lines), "c"))
            elif block.kind == "table":
                for _, cells in block.rows:
                    for inner in cells:
                        spans.extend(inner + [Span(" ")])
            elif block.kind == "quote":
                for paragraph in block.paragraphs:
                    spans.extend(paragraph)
            else:
                spans.extend(block.spans)
            spans.append(Span(" "))
        # A line break in a cell ends a line of the cell: the row gets a line more.
        return spans


def cell_lines(row):
    """A row of cells whose texts have line breaks, as rows of one line each."""
    split = []
    for spans in row:
        lines = [[]]
        for span in spans:
            if is_break(span):
                lines.append([])
            else:
                lines[-1].append(span)
        split.append([line for line in lines if plain(line).strip()] or [[]])
    count = max((len(lines) for lines in split), default=1)
    return [[lines[k] if k < len(lines) else [] for lines in split] for k in range(count)]


def attribute_number(tag, name):
    if not tag.has(name):
        return 1
    match = re.match(r"\s*(\d+)", str(tag.get(name).value))
    return max(1, min(int(match.group(1)), 64)) if match else 1

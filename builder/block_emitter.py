"""Blocks of styled spans laid out in the builder's source markup, escaped so that nothing
in the wiki's text can act as markup, and within the limits of the reader."""

import export_format as fmt
from export_markup import BodyRenderer
from import_rules import clean_text
from page_blocks import BREAK, Span, is_break, plain, tidy


INDENT_STEP = 4


MAX_INDENT = 32


MAX_LIST_DEPTH = 12     # the deepest list level indented: its items start at column 24


_ESCAPE = set("\\*_=`{}[]|")


_LINE_START = set("=>%-*|`0123456789#")


def escape(text, table=False):
    out = []
    for ch in text:
        if ch in _ESCAPE or (table and ch in "-:"):
            out.append("\\")
        out.append(ch)
    return "".join(out)


def start_line(line):
    if line and line[0] in _LINE_START:
        return "\\" + line
    return line


def span_markup(spans, table=False, hard_blanks=False):
    """Builder markup for spans; links and styles as {x:...} and [[target|text]]."""
    out = []
    k = 0
    while k < len(spans):
        span = spans[k]
        if is_break(span):
            out.append("\\\n")
            k += 1
            continue
        group = [span]
        while (k + len(group) < len(spans) and not is_break(spans[k + len(group)])
               and spans[k + len(group)].link == span.link):
            group.append(spans[k + len(group)])
        k += len(group)
        inner = "".join(_styled(s, table, hard_blanks) for s in group)
        if span.link and "".join(s.text for s in group).strip():
            if group[-1].text.endswith("]"):
                # "]]" ends the link: a closing bracket of the text must not touch it.
                inner = "{%s:%s}" % (group[-1].style or "0", inner)
            out.append("[[%s|%s]]" % (span.link, inner))
        else:
            out.append(inner)
    return "".join(out)


def _styled(span, table, hard_blanks):
    text = escape(span.text, table)
    if hard_blanks:
        text = text.replace(" ", "\\ ")
    if span.style:
        return "{%s:%s}" % (span.style, text)
    return text


def wrap_spans(spans, width, indent=0, hanging=None):
    """Spans in lines of at most width columns: a list of lines, each a list of spans."""
    hanging = indent if hanging is None else hanging
    words = []          # each a list of spans, or BREAK
    current = []
    for span in spans:
        if is_break(span):
            if current:
                words.append(current)
            words.append(BREAK)
            current = []
            continue
        pieces = span.text.split(" ")
        for n, piece in enumerate(pieces):
            if n > 0 and current:
                words.append(current)
                current = []
            if piece:
                current.append(Span(piece, span.style, span.link))
    if current:
        words.append(current)
    lines = []
    line = []
    used = indent
    room = width

    def flush():
        nonlocal line, used
        lines.append((hanging if lines else indent, line))
        line = []
        used = hanging

    for word in words:
        if word is BREAK:
            flush()
            continue
        size = sum(len(s.text) for s in word)
        if line and used + 1 + size > room:
            flush()
        while used + size > room and room > used:
            # A word longer than the line is cut where the line ends.
            cut, rest, fit = [], [], room - used
            for s in word:
                if fit >= len(s.text):
                    cut.append(s)
                    fit -= len(s.text)
                elif fit > 0:
                    cut.append(Span(s.text[:fit], s.style, s.link))
                    rest.append(Span(s.text[fit:], s.style, s.link))
                    fit = 0
                else:
                    rest.append(s)
            if line:
                flush()
                continue
            line.extend(cut)
            flush()
            word = rest
            size = sum(len(s.text) for s in word)
        if not word:
            continue
        if line:
            last = line[-1]
            line.append(Span(" ", last.style if last.style == word[0].style else None,
                             last.link if last.link == word[0].link else None))
            used += 1
        line.extend(word)
        used += size
    if line:
        flush()
    return lines


class MeasureContext:
    """Stands in for the builder's page context while a block is tried out."""

    def __init__(self):
        self.problems = []
        self.numbers = {}

    def link(self, target, line):
        # Every target its own number, as on the page, of the most digits one can have.
        number = self.numbers.setdefault(target, fmt.MAX_PAGE_NUMBER - len(self.numbers))
        return number, target

    def error(self, line, message):
        self.problems.append(message)

    def warning(self, line, message):
        pass


class Emitter:
    """Blocks to builder markup lines, each with the source line it came from."""

    def __init__(self, warn):
        self.warn = warn
        self.lines = []
        self.sources = []
        self.wrapped_pre = 0
        self.wide_tables = 0
        self.simplified = 0

    def add(self, text, line):
        self.lines.append(text)
        self.sources.append(line)

    def emit(self, blocks):
        previous = None
        for block in blocks:
            markup = self._try(block)
            if not markup:
                continue
            listish = ("item", "term", "indent")
            if self.lines and (block.gap or not (previous in listish and block.kind in listish)):
                self.add("", block.line)
            elif previous in ("term", "indent") and block.kind in ("term", "indent") and \
                    not block.gap:
                # Lines of one paragraph to the builder: a break keeps them apart.
                self.lines[-1] += "\\"

            for text in markup:
                self.add(text, block.line)
            previous = block.kind
        if self.wrapped_pre:
            self.warn(0, "%d preformatted line%s wider than the screen's %d columns %s "
                      "wrapped" % (self.wrapped_pre, "" if self.wrapped_pre == 1 else "s",
                                   fmt.SCREEN_COLUMNS,
                                   "was" if self.wrapped_pre == 1 else "were"))
        return self.lines, self.sources

    def _try(self, block):
        """The block's markup, tried with the builder's own renderer: a block whose lines
        would not fit the reader's line buffer is given again without styles and links."""
        markup = self._markup(block, False)
        if markup and not self._fits(markup):
            self.warn(block.line, "its styles and links would make a page line longer than "
                      "the reader's %d bytes: they are left out there" % fmt.MAX_BODY_LINE_BYTES)
            markup = self._markup(block, True)
            if not self._fits(markup):
                markup = []
        return markup

    def _fits(self, markup):
        context = MeasureContext()
        lines = "\n".join(markup).split("\n")
        rendered = BodyRenderer(context).render(lines, 1)
        return not context.problems and all(len(data) <= fmt.MAX_BODY_LINE_BYTES
                                            for data, _ in rendered)

    def _markup(self, block, bare):
        def spans_of(spans):
            spans = tidy(spans)
            if bare:
                spans = [s if is_break(s) else Span(s.text) for s in spans]
            return spans

        kind = block.kind
        if kind == "heading":
            spans = spans_of(block.spans)
            if not spans:
                return []
            return ["=" * min(max(block.level, 1), 3) + " " + span_markup(spans).replace(
                "\\\n", " ")]
        if kind == "para":
            return self._lines(spans_of(block.spans), "")
        if kind == "item":
            spans = spans_of(block.spans) or [Span(" ")]
            lead = "  " * min(block.depth, MAX_LIST_DEPTH)
            mark = block.mark if block.mark == "-" or len(block.mark) <= 4 else "-"
            text = span_markup(spans)
            parts = text.split("\\\n")
            first = lead + mark + " " + parts[0]
            return [first + ("\\" if len(parts) > 1 else "")] + [
                lead + "   " + start_line(part) + ("\\" if n + 2 < len(parts) else "")
                for n, part in enumerate(parts[1:])]
        if kind in ("term", "indent"):
            spans = spans_of(block.spans)
            if kind == "term":
                spans = [s if is_break(s) else Span(s.text, s.style or "b", s.link)
                         for s in spans]
            indent = min(block.depth * INDENT_STEP, MAX_INDENT)
            return self._indented(spans, indent)
        if kind == "quote":
            out = []
            for paragraph in block.paragraphs:
                spans = spans_of(paragraph)
                if not spans:
                    continue
                if out:
                    out.append(">")
                out.extend("> " + part for part in span_markup(spans).split("\n"))
            return out
        if kind == "pre":
            return self._pre(block.lines)
        if kind == "rule":
            return ["----"]
        if kind == "table":
            return self._table(block, bare)
        raise ValueError(kind)

    def _lines(self, spans, prefix):
        if not spans:
            return []
        return [start_line(part) for part in span_markup(spans).split("\n")]

    def _indented(self, spans, indent):
        if not spans:
            return []
        width = fmt.WRAP_COLUMNS
        out = []
        for lead, line in wrap_spans(spans, width, indent):
            text = "\\ " * lead + start_line(span_markup(line))
            out.append(text)
        return [text + "\\" for text in out[:-1]] + out[-1:]

    def _pre(self, lines):
        out = ["```"]
        width = fmt.WRAP_COLUMNS
        for line in lines:
            text = clean_text(line.expandtabs(8)).rstrip()
            pieces = [text[k:k + width] for k in range(0, len(text), width)] or [""]
            if len(pieces) > 1:
                self.wrapped_pre += 1
            for piece in pieces:
                # A line that reads ``` would end the block.
                out.append(" " + piece if piece.rstrip() == "```" else piece)
        out.append("```")
        return out

    def _table(self, block, bare):
        rows = []
        for header, cells in block.rows:
            flat = []
            for cell in cells:
                spans = tidy([Span(" ") if is_break(s) else s for s in cell])
                if bare:
                    spans = [Span(s.text) for s in spans]
                flat.append(spans)
            rows.append((header, flat))
        rows = [row for row in rows if row[1]]
        if not rows:
            return []
        columns = max(len(cells) for _, cells in rows)
        widths = [0] * columns
        for _, cells in rows:
            for c, spans in enumerate(cells):
                widths[c] = max(widths[c], len(plain(spans)))
        if sum(widths) + 3 * columns + 1 <= fmt.SCREEN_COLUMNS:
            return self._framed(rows, columns, block.alignments)
        return self._listed(rows, block.line)

    def _framed(self, rows, columns, alignments):
        out = []
        lead = 0
        while lead < len(rows) and rows[lead][0]:
            lead += 1
        for k, (header, cells) in enumerate(rows):
            pieces = [span_markup(spans, table=True) for spans in cells]
            pieces += [""] * (columns - len(pieces))
            if header and k >= lead:
                pieces = ["{b:%s}" % piece if piece else piece for piece in pieces]
            out.append("| " + " | ".join(pieces) + " |")
            if k + 1 == lead and lead < len(rows):
                out.append("|" + "|".join(_rule_cell(alignments[c] if c < len(alignments)
                                                     else None) for c in range(columns)) + "|")
        return out

    def _listed(self, rows, line):
        """A table too wide for the screen: each row on lines of its own, cells one after
        another, the lines that a row needs more of indented."""
        self.warn(line, "a table wider than the screen's %d columns: its rows are shown one "
                  "after another" % fmt.SCREEN_COLUMNS)
        out = ["----"]
        for header, cells in rows:
            spans = []
            for c, cell in enumerate(cells):
                if c:
                    spans.append(Span(" \u2502 ", "t"))
                if header:
                    cell = [Span(s.text, "b", s.link) for s in cell]
                spans.extend(cell or [Span("-")])
            for lead, text in wrap_spans(spans, fmt.WRAP_COLUMNS, 0, 2):
                out.append("\\ " * lead + start_line(span_markup(text)) + "\\")
        out[-1] = out[-1][:-1]
        out.append("----")
        return out


def _rule_cell(alignment):
    return {"right": "---:", "center": ":--:"}.get(alignment, "---")

"""The body markup of a wiki source page, turned into page file lines.

A page file line is UTF-8 text with inline codes: 0x01 and a style
character switch the style, 0x02 digits 0x03 start a link, 0x04 ends it.
Nothing carries over from one line to the next, so every wrapped line
restarts its style and its link.  The reader never wraps: paragraphs are
wrapped here, to the width of its page screen.
"""

import bisect
import re

import export_format as fmt

BLANK = " "
BREAK = None   # a hard line break inside a paragraph


class Cell:
    """One character with its style, its link number and whether a line may break at it."""

    __slots__ = ("ch", "style", "link", "breakable")

    def __init__(self, ch, style, link, breakable=False):
        self.ch = ch
        self.style = style
        self.link = link
        self.breakable = breakable


def plain_cells(text, style, link=0):
    return [Cell(ch, style, link) for ch in text]


# ---------------------------------------------------------------- inline

_TOGGLES = {"**": "b", "__": "i", "==": "h"}
_BRACE_STYLES = fmt.STYLE_CODES + "0"


class InlineParser:
    """Inline markup of one block, whose text may span several source lines.

    `context` answers `link(target, line)` with (number, default text) or
    None after reporting the problem, and `error(line, message)`.
    """

    def __init__(self, text, first_line, context):
        self.text = text
        self.first_line = first_line
        self.context = context
        self.line_starts = [0] + [m.end() for m in re.finditer("\n", text)]
        self.failed = False

    def line_of(self, position):
        return self.first_line + bisect.bisect_right(self.line_starts, position) - 1

    def fail(self, position, message):
        self.failed = True
        self.context.error(self.line_of(position), message)

    def parse(self, base_style, start=0, end=None, link=0):
        """Cells for text[start:end]; markup opened inside must close inside."""
        text = self.text
        if end is None:
            end = len(text)
        cells = []
        stack = []          # (marker, style, position)

        def style():
            return stack[-1][1] if stack else base_style

        i = start
        while i < end:
            ch = text[i]
            pair = text[i:i + 2] if i + 1 < end else ""
            if ch == "\\" and i + 1 < end:
                nxt = text[i + 1]
                if nxt == "\n":
                    cells.append(BREAK)
                else:
                    cells.append(Cell(nxt, style(), link))
                i += 2
                continue
            if ch == "\\":
                # A backslash that ends the block breaks nothing: keep it.
                cells.append(Cell(ch, style(), link))
                i += 1
                continue
            if ch in " \t\n":
                cells.append(Cell(BLANK, style(), link, breakable=True))
                i += 1
                continue
            if pair in _TOGGLES:
                open_at = [k for k, entry in enumerate(stack) if entry[0] == pair]
                if not open_at:
                    stack.append((pair, _TOGGLES[pair], i))
                elif open_at[-1] == len(stack) - 1:
                    stack.pop()
                else:
                    inner = stack[-1]
                    self.fail(i, "%s closes before %s opened on line %d is closed"
                              % (pair, _marker_name(inner[0]), self.line_of(inner[2])))
                    return cells
                i += 2
                continue
            if ch == "`":
                close = text.find("`", i + 1, end)
                if close < 0:
                    self.fail(i, "` starts code that is never closed with `")
                    return cells
                for code_ch in text[i + 1:close]:
                    if code_ch == "\n":
                        code_ch = BLANK
                    cells.append(Cell(code_ch, "c", link))
                i = close + 1
                continue
            if ch == "{" and i + 2 < end and text[i + 1] in _BRACE_STYLES and text[i + 2] == ":":
                stack.append(("{", text[i + 1], i))
                i += 3
                continue
            if ch == "}" and stack and any(entry[0] == "{" for entry in stack):
                if stack[-1][0] != "{":
                    inner = stack[-1]
                    self.fail(i, "} closes before %s opened on line %d is closed"
                              % (_marker_name(inner[0]), self.line_of(inner[2])))
                    return cells
                stack.pop()
                i += 1
                continue
            if pair == "[[":
                close = text.find("]]", i + 2, end)
                if close < 0:
                    self.fail(i, "[[ starts a link that is never closed with ]]")
                    return cells
                if link:
                    self.fail(i, "a link cannot contain another link")
                    return cells
                cells.extend(self._link(i, close, style()))
                i = close + 2
                continue
            if ord(ch) < 0x20 or ch == "\x7f":
                self.fail(i, "control character U+%04X in the text" % ord(ch))
                i += 1
                continue
            cells.append(Cell(ch, style(), link))
            i += 1
        for marker, _style, position in stack:
            self.fail(position, "%s is never closed" % _marker_name(marker))
        return cells

    def _link(self, start, close, current_style):
        inside = self.text[start + 2:close]
        bar = inside.find("|")
        target = (inside if bar < 0 else inside[:bar]).strip()
        if "\n" in target:
            self.fail(start, "a link target must stay on one line")
            return []
        answer = self.context.link(target, self.line_of(start))
        if answer is None:
            self.failed = True
            return []
        number, default_text = answer
        if bar < 0:
            return plain_cells(default_text, current_style, number)
        text_start = start + 2 + bar + 1
        cells = self.parse(current_style, text_start, close, number)
        if not any(cell is not BREAK and cell.ch != BLANK for cell in cells):
            self.fail(start, "the link to %s has an empty text" % target)
        return cells


def _marker_name(marker):
    return {"{": "{x:", "**": "**", "__": "__", "==": "=="}[marker]


# ---------------------------------------------------------------- wrapping

def _words(cells):
    """Split into words at breakable blanks; yields (separator cell, word cells) or BREAK."""
    separator = None
    word = []
    for cell in cells:
        if cell is BREAK:
            if word:
                yield separator, word
            yield BREAK
            separator, word = None, []
        elif cell.breakable:
            if word:
                yield separator, word
                word = []
                separator = cell
            elif separator is None:
                separator = cell
        else:
            word.append(cell)
    if word:
        yield separator, word


def wrap(cells, width, first_prefix, next_prefix):
    """Greedy word wrap; a word wider than a whole line is cut."""
    lines = []
    line = list(first_prefix)
    has_words = False

    def flush():
        nonlocal line, has_words
        lines.append(line)
        line = list(next_prefix)
        has_words = False

    for item in _words(cells):
        if item is BREAK:
            flush()
            continue
        separator, word = item
        if has_words:
            if len(line) + 1 + len(word) <= width:
                line.append(Cell(BLANK, separator.style, separator.link))
                line.extend(word)
                continue
            flush()
        while len(line) + len(word) > width and width > len(line):
            room = width - len(line)
            line.extend(word[:room])
            word = word[room:]
            has_words = True
            flush()
        if word:
            line.extend(word)
            has_words = True
    if has_words:
        lines.append(line)
    return lines


def encode_line(cells):
    """Page file bytes for one line of cells, with the fewest codes."""
    out = bytearray()
    style = "0"
    link = 0
    for cell in cells:
        if cell.link != link and link:
            out += fmt.CODE_LINK_END
        if cell.style != style:
            out += fmt.CODE_STYLE + cell.style.encode("ascii")
            style = cell.style
        if cell.link != link:
            if cell.link:
                out += fmt.CODE_LINK + str(cell.link).encode("ascii") + fmt.CODE_LINK_END_NUMBER
            link = cell.link
        out += cell.ch.encode("utf-8")
    return bytes(out)


def encode_band(cells, style):
    """A line whose background runs to the screen edge even when it has no text."""
    data = encode_line(cells)
    if not cells and style != "0":
        data = fmt.CODE_STYLE + style.encode("ascii")
    return data


# ---------------------------------------------------------------- blocks

_HEADING = re.compile(r"(=+)[ \t]+(.*?)(?:[ \t]+=+)?[ \t]*$")
_LIST_ITEM = re.compile(r"( *)([-*]|\d{1,3}[.)])[ \t]+(.*)$")
_RULE = re.compile(r"-{4,}[ \t]*$")
_FENCE = "```"
_TABLE_SEPARATOR = re.compile(r":?-+:?$")

BOX = {"h": "\u2500", "v": "\u2502", "tl": "\u250c", "tm": "\u252c", "tr": "\u2510",
       "ml": "\u251c", "mm": "\u253c", "mr": "\u2524", "bl": "\u2514", "bm": "\u2534",
       "br": "\u2518"}


def _starts_block(line):
    return (line.startswith(_FENCE) or line.startswith("|") or line.startswith(">")
            or line.startswith("%") or _HEADING.match(line) is not None
            or _LIST_ITEM.match(line) is not None or _RULE.match(line) is not None)


class BodyRenderer:
    """Turns the body lines of one source page into page file lines.

    `context` as for InlineParser, plus `warning(line, message)`.  The result
    is a list of (bytes, source line) pairs.
    """

    def __init__(self, context, width=fmt.WRAP_COLUMNS):
        self.context = context
        self.width = width
        self.out = []

    def emit(self, data, line):
        self.out.append((data, line))

    def emit_cells(self, lines_of_cells, line, style="0"):
        for cells in lines_of_cells:
            self.emit(encode_band(cells, style), line)

    def blank(self, line):
        if self.out and self.out[-1][0] != b"":
            self.emit(b"", line)

    def render(self, lines, first_line, limit=None):
        """lines: the body's source lines without line ends; first_line: number of the first.
        Past limit characters of the source, the next block and all after it are left out,
        with a warning."""
        i = 0
        count = len(lines)
        read = 0
        counted = 0
        while i < count:
            line = lines[i]
            number = first_line + i
            if limit is not None:
                read += sum(len(text) + 1 for text in lines[counted:i])
                counted = i
                if read > limit:
                    self.context.warning(number, fmt.cut_message(
                        read + sum(len(text) + 1 for text in lines[i:])))
                    break
            if line.strip() == "":
                self.blank(number)
                i += 1
            elif line.startswith("%%"):
                i += 1
            elif line.startswith(_FENCE):
                i = self._preformatted(lines, i, first_line)
            elif line.startswith("|"):
                i = self._table(lines, i, first_line)
            elif _RULE.match(line):
                self.emit_cells([plain_cells(BOX["h"] * self.width, "t")], number)
                i += 1
            elif _HEADING.match(line):
                self._heading(line, number)
                i += 1
            elif line.startswith(">"):
                i = self._prefixed_block(lines, i, first_line, ">", "q", "  ")
            elif line.startswith("%"):
                i = self._prefixed_block(lines, i, first_line, "%", "r", "")
            elif _LIST_ITEM.match(line):
                i = self._list_item(lines, i, first_line)
            else:
                i = self._paragraph(lines, i, first_line)
        while self.out and self.out[-1][0] == b"":
            self.out.pop()
        return self.out

    def _inline(self, text, line, style):
        return InlineParser(text, line, self.context).parse(style)

    def _heading(self, line, number):
        match = _HEADING.match(line)
        level = len(match.group(1))
        if level > 3:
            self.context.error(number, "headings have levels 1 to 3 (=, == or ===), not %d" % level)
            return
        style = str(level)
        cells = self._inline(match.group(2), number, style)
        self.emit_cells(wrap(cells, self.width, [], []), number)

    def _paragraph(self, lines, i, first_line):
        start = i
        i += 1
        while i < len(lines) and lines[i].strip() and not _starts_block(lines[i]):
            i += 1
        text = "\n".join(part.strip() for part in lines[start:i])
        cells = self._inline(text, first_line + start, "0")
        self.emit_cells(wrap(cells, self.width, [], []), first_line + start)
        return i

    def _prefixed_block(self, lines, i, first_line, marker, style, indent):
        """Quotes and remarks: every line starts with the marker; a bare marker is an empty line."""
        start = i
        while i < len(lines) and lines[i].startswith(marker) and not lines[i].startswith("%%"):
            i += 1
        paragraph = []
        paragraph_start = start

        def flush():
            if paragraph:
                cells = self._inline("\n".join(paragraph), first_line + paragraph_start, style)
                prefix = plain_cells(indent, style)
                self.emit_cells(wrap(cells, self.width, prefix, prefix),
                                first_line + paragraph_start)

        for k in range(start, i):
            content = lines[k][len(marker):].strip()
            if content:
                if not paragraph:
                    paragraph_start = k
                paragraph.append(content)
            else:
                flush()
                paragraph = []
                self.emit(b"", first_line + k)
        flush()
        return i

    def _list_item(self, lines, i, first_line):
        match = _LIST_ITEM.match(lines[i])
        depth = len(match.group(1)) // 2
        mark = "\u2022" if match.group(2) in "-*" else match.group(2)
        parts = [match.group(3).strip()]
        start = i
        i += 1
        while (i < len(lines) and lines[i].startswith(" ") and lines[i].strip()
               and not _LIST_ITEM.match(lines[i])):
            parts.append(lines[i].strip())
            i += 1
        cells = self._inline("\n".join(parts), first_line + start, "0")
        lead = "  " * depth
        first = plain_cells(lead + mark + " ", "0")
        hanging = plain_cells(" " * len(first), "0")
        self.emit_cells(wrap(cells, self.width, first, hanging), first_line + start)
        return i

    def _preformatted(self, lines, i, first_line):
        opening = first_line + i
        i += 1
        body = []
        while i < len(lines) and lines[i].rstrip() != _FENCE:
            body.append((lines[i], first_line + i))
            i += 1
        if i >= len(lines):
            self.context.error(opening, "``` starts a preformatted block that is never closed")
            return i
        for text, number in body:
            text = text.expandtabs(8).rstrip()
            bad = [ch for ch in text if ord(ch) < 0x20 or ch == "\x7f"]
            if bad:
                self.context.error(number, "control character U+%04X in the text" % ord(bad[0]))
                continue
            cells = plain_cells(" " + text, "p") if text else []
            if len(cells) > fmt.SCREEN_COLUMNS:
                self.context.warning(number, "preformatted line of %d columns: the screen shows %d"
                                     % (len(cells), fmt.SCREEN_COLUMNS))
            self.emit(encode_band(cells, "p"), number)
        return i + 1

    # -- tables

    def _table(self, lines, i, first_line):
        rows = []       # (kind, cells or alignments, source line)
        while i < len(lines) and lines[i].startswith("|"):
            number = first_line + i
            pieces = _split_row(lines[i])
            if pieces is None:
                self.context.error(number, "this table row has an unclosed ` or [[")
            elif pieces and all(_TABLE_SEPARATOR.match(text.strip()) for text, _ in pieces):
                rows.append(("rule", [_alignment(text.strip()) for text, _ in pieces], number))
            else:
                rows.append(("row", pieces, number))
            i += 1
        first_rule = next((k for k, row in enumerate(rows) if row[0] == "rule"), -1)
        alignments = rows[first_rule][1] if first_rule >= 0 else []
        parsed = []
        for k, (kind, pieces, number) in enumerate(rows):
            if kind == "rule":
                parsed.append((kind, None, number))
                continue
            style = "b" if k < first_rule else "0"
            line_text = lines[number - first_line]
            cells_row = []
            for text, offset in pieces:
                parser = InlineParser(line_text, number, self.context)
                cells = parser.parse(style, offset, offset + len(text))
                cells = _strip_cells(cells)
                cells_row.append([cell for cell in cells if cell is not BREAK])
            parsed.append((kind, cells_row, number))
        columns = max((len(row[1]) for row in parsed if row[0] == "row"), default=0)
        if columns == 0:
            return i
        widths = [0] * columns
        for kind, cells_row, _ in parsed:
            if kind == "row":
                for c, cells in enumerate(cells_row):
                    widths[c] = max(widths[c], len(cells))
        total = sum(widths) + 3 * columns + 1
        if total > fmt.SCREEN_COLUMNS:
            self.context.warning(rows[0][2], "a table wider than the screen's %d columns: its "
                                 "rows are shown one after another" % fmt.SCREEN_COLUMNS)
            self._listed(parsed)
            return i
        for _, cells_row, _ in parsed:
            for cell in sum(cells_row or [], []):
                cell.breakable = False
        self._frame("tl", "tm", "tr", widths, rows[0][2])
        for kind, cells_row, number in parsed:
            if kind == "rule":
                self._frame("ml", "mm", "mr", widths, number)
                continue
            out = plain_cells(BOX["v"], "t")
            for c in range(columns):
                cells = cells_row[c] if c < len(cells_row) else []
                pad = widths[c] - len(cells)
                align = alignments[c] if c < len(alignments) else "left"
                left = {"left": 0, "right": pad, "center": pad // 2}[align]
                out += plain_cells(" " * (1 + left), "0")
                out += cells
                out += plain_cells(" " * (1 + pad - left), "0")
                out += plain_cells(BOX["v"], "t")
            self.emit(encode_line(out), number)
        self._frame("bl", "bm", "br", widths, parsed[-1][2])
        return i

    def _listed(self, parsed):
        """A table too wide for the screen: each row on lines of its own, its cells one
        after another, the lines that a row needs more of indented."""
        rule = [plain_cells(BOX["h"] * self.width, "t")]
        self.emit_cells(rule, parsed[0][2])
        for kind, cells_row, number in parsed:
            if kind == "rule":
                continue
            cells = []
            for c, cell in enumerate(cells_row):
                if c:
                    cells += [Cell(BLANK, "0", 0, True), Cell(BOX["v"], "t", 0),
                              Cell(BLANK, "0", 0, True)]
                cells += cell or plain_cells("-", "0")
            self.emit_cells(wrap(cells, self.width, [], plain_cells("  ", "0")), number)
        self.emit_cells(rule, parsed[-1][2])

    def _frame(self, left, middle, right, widths, number):
        text = BOX[left] + BOX[middle].join(BOX["h"] * (w + 2) for w in widths) + BOX[right]
        self.emit(encode_line(plain_cells(text, "t")), number)


def _alignment(text):
    if text.startswith(":") and text.endswith(":") and len(text) > 1:
        return "center"
    if text.endswith(":"):
        return "right"
    return "left"


def _split_row(line):
    """Cells of a table row as (text, offset in the line); None when a ` or [[ stays open."""
    pieces = []
    i = 1
    start = 1
    in_code = False
    in_link = False
    while i < len(line):
        ch = line[i]
        if ch == "\\" and i + 1 < len(line):
            i += 2
            continue
        if in_code:
            in_code = ch != "`"
        elif in_link:
            if line.startswith("]]", i):
                in_link = False
                i += 1
        elif ch == "`":
            in_code = True
        elif line.startswith("[[", i):
            in_link = True
            i += 1
        elif ch == "|":
            pieces.append((line[start:i], start))
            start = i + 1
        i += 1
    if in_code or in_link:
        return None
    rest = line[start:]
    if rest.strip():
        pieces.append((rest, start))
    return pieces


def _strip_cells(cells):
    while cells and cells[0] is not BREAK and cells[0].breakable:
        cells = cells[1:]
    while cells and cells[-1] is not BREAK and cells[-1].breakable:
        cells = cells[:-1]
    # Runs of blanks inside a cell read as one, as in a paragraph.
    out = []
    for cell in cells:
        if (cell is not BREAK and cell.breakable and out and out[-1] is not BREAK
                and out[-1].breakable):
            continue
        out.append(cell)
    return out

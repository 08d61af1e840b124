"""The rules that the builder adds to markdown-it's reading of a page: lists and quotes
nested deeper than the reader indents, notes ([^1]), Gollum's [[links]] and the
alternative texts of images."""

import re

from block_emitter import MAX_LIST_DEPTH


SCHEME = re.compile(r"[A-Za-z][A-Za-z0-9+.-]*:")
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
IMAGE_TAG = re.compile(r"<img\b[^>]*?\balt\s*=\s*(?:\"([^\"]*)\"|'([^']*)'|([^\s>]+))[^>]*>",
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
    return IMAGE_TAG.sub(lambda m: " %s " % next(g for g in m.groups() if g is not None),
                          text)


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

"""One page of a MediaWiki dump: its wikitext to blocks, with its notes and links."""

import re

from mediawiki_dump import normal_key, normal_title
from mediawiki_templates import page_part
from page_blocks import Block, Span, plain
from wikitext_walker import Walker


_LANGUAGE_PREFIX = re.compile(r"[a-z]{2,3}(?:-[a-z0-9]{2,8})*$|simple$")
_INTERWIKI_PREFIX = re.compile(r"[A-Za-z][A-Za-z0-9_-]*$")


EMPTY_NOTE = "(no text)"


class Note:
    def __init__(self, label):
        self.label = label
        self.spans = []
        self.shown = False


class WikiConverter:
    """The wikitext of one page to blocks."""

    def __init__(self, importer, title, display, report):
        self.importer = importer
        self.mw = importer.mw
        self.info = importer.info
        self.title = title
        self.display = display
        self.report = report
        self.notes = []
        self.named_notes = {}
        self.top = None
        self.now = 0
        self.first_template = True
        self.infoboxes = 0

    def warn(self, line, message):
        self.report.warning(self.display, line, message)

    def convert(self, text, now=0):
        expander = self.importer.expander
        if expander is not None:
            text, problems = expander.expand_page(self.title, text, now)
            for problem in problems:
                self.warn(0, problem)
        else:
            text = page_part(text)
        self.now = now
        code = self.mw.parse(text, skip_style_tags=False)
        walker = Walker(self, 1)
        self.top = walker
        walker.walk_top(code.nodes)
        blocks = walker.out.finish()
        pending = [note for note in self.notes if not note.shown]
        if pending:
            blocks.append(Block("rule", walker.out.line))
            blocks.extend(self.note_blocks(pending, walker.out.line))
        if expander is not None and expander.regions:
            # Messages name the line of the page's own text, not of its expansion.
            for block in blocks:
                block.line = expander.source_line(block.line)
        return blocks

    def note_blocks(self, notes, line):
        blocks = []
        for note in notes:
            note.shown = True
            spans = note.spans
            if not plain(spans).strip():
                # A mark with nothing behind it would send the reader looking for text
                # the export never had: say so, and tell the owner.
                spans = [Span(EMPTY_NOTE, "i")]
                empty = self.importer.empty_notes
                empty[self.title] = empty.get(self.title, 0) + 1
            blocks.append(Block("item", line, [Span(note.label + " ")] + spans, mark="-"))
        return blocks

    def note(self, tag, walker):
        name = ""
        if tag.has("name"):
            name = str(tag.get("name").value).strip()
        if name and name in self.named_notes:
            note = self.named_notes[name]
        else:
            note = Note("[%d]" % (len(self.notes) + 1))
            self.notes.append(note)
            if name:
                self.named_notes[name] = note
        if tag.contents is not None and str(tag.contents).strip() and not note.spans:
            inner = Walker(self, walker.out.line, inline=True)
            inner.walk(tag.contents.nodes)
            note.spans = inner.out.inline_spans()
        walker.out.add(note.label, None)

    def link(self, node, walker):
        """Spans for a [[...]] link; None when it shows nothing at all."""
        target = str(node.title).strip()
        leading_colon = target.startswith(":")
        target = target.lstrip(":").strip()
        name, _, _ = target.partition("#")
        name = normal_title(name, self.info.first_letter)
        text = node.text
        prefix, colon, rest = name.partition(":")
        namespace = self.info.namespaces.get(normal_key(prefix)) if colon else None
        if namespace is not None and namespace != 0:
            if namespace in (6, 14) and not leading_colon:
                return None         # an image, or the page's category
            return ("text", text, target)
        if colon and not leading_colon and text is None and \
                _LANGUAGE_PREFIX.match(prefix.lower()) and name not in self.importer.by_title:
            return None             # a link to the same page in another language
        route = self.importer.resolve(name) if name else None
        if route is None:
            if name and not (colon and _INTERWIKI_PREFIX.match(prefix)):
                self.importer.missing[name] = self.importer.missing.get(name, 0) + 1
            return ("text", text, target)
        return ("page", text, route)

    def text_note(self, spans, walker):
        """A note made by a template ({{sfn}}): the same text twice is one note."""
        key = "\0" + plain(spans)
        note = self.named_notes.get(key)
        if note is None:
            note = Note("[%d]" % (len(self.notes) + 1))
            note.spans = spans
            self.notes.append(note)
            self.named_notes[key] = note
        walker.out.add(note.label, None)

"""Templates that the walker meets in a page's wikitext, rendered where they stand."""

import html

from import_rules import check_web
from mediawiki_families import family_key, render_family
from page_blocks import BREAK, Block, Span, is_break, plain, tidy
from template_values import infobox_fields


class TemplateRenderer:
    """A template where it stands in the wikitext: the notes it lists, the citation or the
    infobox it shows, a family the builder knows, or a count of the templates left out."""

    def __init__(self, walker):
        self.walker = walker
        self.page = walker.page
        self.out = walker.out

    def template(self, node):
        key = family_key(str(node.name))
        if key.startswith("template:"):
            key = key[len("template:"):].strip()
        if key.startswith("reflist") or key in ("references", "refs", "notelist",
                                                "notelist-ua", "notes", "reflist-talk"):
            self.references()
        elif key.startswith(("cite", "citation")) and not key.startswith("citation needed"):
            self.citation(node)
        elif not render_family(self.walker, key, node):
            named = [p for p in node.params if p.showkey]
            first, self.page.first_template = self.page.first_template, False
            if key.startswith("infobox") or (first and named):
                self.infobox(node, key)
            elif key and not key.startswith("#"):
                counts = self.page.importer.unknown
                name = str(node.name).strip()
                name = name[:1].upper() + name[1:]
                counts[name] = counts.get(name, 0) + 1

    def infobox(self, node, key):
        """An infobox the dump lacks: its facts as "name: value" lines at the top."""
        named = {}
        for param in node.params:
            if param.showkey:
                named[str(param.name).strip()] = str(param.value).strip()
        spans = []
        for label, field in infobox_fields(named):
            value = self.walker.spans_of(named[field])
            if not plain(value).strip():
                continue
            if spans:
                spans.append(BREAK)
            if label:
                shown = self.walker.inline_of(self.walker.mw.parse(label).nodes)
                spans.append(Span(plain(shown).strip() + ": ", "b"))
                spans.extend(value)
            else:
                spans.extend(Span(s.text, "b", s.link) for s in value if not is_break(s))
        if not spans:
            return
        block = Block("para", self.out.line, spans)
        if self.walker is self.page.top and not self.out.inline:
            self.out.blocks.insert(self.page.infoboxes, block)
            self.page.infoboxes += 1
        else:
            self.out.block(block)

    def citation(self, node):
        """A citation template shows what it cites: the title, the source's address and
        who wrote it, where it was published and when; the rest of the template goes."""
        def field(*names):
            for name in names:
                if node.has(name):
                    value = tidy(self.walker.inline_of(node.get(name).value.nodes))
                    if value:
                        return value
            return []

        title = field("title", "chapter", "article")
        url = check_web(html.unescape(plain(field("url")).strip())) if field("url") else None
        parts = []
        for value in (field("author", "last", "authors"), field("work", "website", "journal",
                                                                "newspaper", "publisher"),
                      field("date", "year")):
            if value:
                parts.append(value)
        if title:
            for span in title:
                self.out.spans.append(Span(span.text, span.style, url or self.out.link))
            self.out.at_line_start = False
        for value in parts:
            self.out.add(", " if title or value is not parts[0] else "")
            for span in value:
                self.out.spans.append(Span(span.text, span.style, self.out.link))
            self.out.at_line_start = False

    def references(self):
        pending = [note for note in self.page.notes if not note.shown]
        if pending and not self.out.inline:
            for block in self.page.note_blocks(pending, self.out.line):
                self.out.block(block)

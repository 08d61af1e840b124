"""Templates that the walker meets in a page's wikitext, rendered where they stand."""

import html

from import_rules import check_web
from mediawiki_families import family_key, is_citation, is_reference_list, render_family
from page_blocks import BREAK, Block, Span, is_break, plain, tidy
from template_roles import (CITED_AUTHOR, CITED_DATE, CITED_TITLE, CITED_URL, CITED_WORK,
                            cites, is_notice)
from template_values import infobox_fields


class TemplateRenderer:
    """A template where it stands in the wikitext: the notes it lists, the citation or the
    infobox it shows, a family the builder knows, or a count of the templates left out."""

    def __init__(self, walker):
        self.walker = walker
        self.page = walker.page
        self.out = walker.out

    def template(self, node):
        key = family_key(self.page.importer.template_name(str(node.name)))
        roles = self.page.importer.roles
        own, key = key, roles.canonical(key)
        named = [str(p.name) for p in node.params if p.showkey]
        if is_reference_list(key):
            self.references()
        elif is_citation(key):
            self.citation(node)
        elif render_family(self.walker, key, node):
            return
        elif key.startswith("infobox") or roles.is_infobox(own):
            self.page.first_template = False
            self.infobox(node, key)
        elif cites(named):
            self.citation(node)
        elif is_notice(named):
            # A note to the wiki's editors shows nothing and leaves the page's top to its
            # infobox.
            self.count_unknown(node)
        else:
            first, self.page.first_template = self.page.first_template, False
            if named and (first or (len(named) >= 3 and self.at_top())):
                self.infobox(node, key)
            elif key and not key.startswith("#"):
                self.count_unknown(node)

    def at_top(self):
        """Whether the page has shown nothing yet: a template there with several named
        fields is the page's box of facts, whatever templates came before it."""
        out = self.page.top.out
        return self.walker is self.page.top and not self.out.inline and \
            len(out.blocks) == self.page.infoboxes and not plain(out.spans).strip()

    def count_unknown(self, node):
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
        # Keyed as the names are, so that a German "Titel" is found as "titel"; the last of
        # two with one name counts, as on the wiki.
        given = {family_key(str(param.name)): param for param in node.params if param.showkey}

        def field(*names):
            for name in names:
                if name in given:
                    value = tidy(self.walker.inline_of(given[name].value.nodes))
                    if value:
                        return value
            return []

        title = field(*CITED_TITLE)
        address = field(*CITED_URL)
        url = check_web(html.unescape(plain(address).strip())) if address else None
        parts = []
        for value in (field(*CITED_AUTHOR), field(*CITED_WORK), field(*CITED_DATE)):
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

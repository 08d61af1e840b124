"""Pages of a MediaWiki site, read from an XML dump (Special:Export, dumpBackup.php).

The dump is read as a stream (plain, or compressed with bzip2, gzip or xz),
so a dump of any size takes little memory.  Only the main namespace is
taken, each page in its latest revision; redirects are not pages, but links
to them reach their targets.  The wikitext is parsed with mwparserfromhell.
"""

import bz2
import calendar
import gzip
import html
import lzma
import re
import urllib.parse
import xml.etree.ElementTree as ET

import export_format as fmt
from import_common import (BREAK, Block, Importer, Span, assign_routes, check_web,
                           convert_page, cut_utf8, is_break, name_hash, need_module,
                           page_source, plain, tidy)
from mediawiki_families import (family_key, infobox_fields, is_maintenance, render_family,
                                subscript, superscript)
from mediawiki_templates import TemplateExpander, page_part, template_key
from page_model import Alias, search_fold, web_template

KNOWN_SCHEMAS = ("0.8", "0.9", "0.10", "0.11")
TEMPLATE_NAMESPACE = 10

# The namespace names every MediaWiki knows besides those a site gives them.
CANONICAL_NAMESPACES = {
    "media": -2, "special": -1, "talk": 1, "user": 2, "user talk": 3, "project": 4,
    "project talk": 5, "file": 6, "image": 6, "file talk": 7, "image talk": 7,
    "mediawiki": 8, "mediawiki talk": 9, "template": 10, "template talk": 11, "help": 12,
    "help talk": 13, "category": 14, "category talk": 15, "module": 828,
}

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
_LANGUAGE_PREFIX = re.compile(r"[a-z]{2,3}(?:-[a-z0-9]{2,8})*$|simple$")
_INTERWIKI_PREFIX = re.compile(r"[A-Za-z][A-Za-z0-9_-]*$")
_TRAIL = re.compile(r"[^\W\d_]+")
_TIMESTAMP = re.compile(r"(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})")


def open_dump(path):
    """The dump as a binary stream, whatever it is compressed with."""
    with open(path, "rb") as handle:
        magic = handle.read(6)
    if magic.startswith(b"BZh"):
        return bz2.open(path, "rb")
    if magic.startswith(b"\x1f\x8b"):
        return gzip.open(path, "rb")
    if magic.startswith(b"\xfd7zXZ\x00"):
        return lzma.open(path, "rb")
    if magic.startswith(b"7z\xbc\xaf\x27\x1c"):
        raise ValueError("the dump is a 7z archive: unpack it first (7z x), or take the .bz2 "
                         "or .gz form of the dump")
    return open(path, "rb")


def local(tag):
    return tag.rsplit("}", 1)[-1]


def parse_timestamp(text):
    match = _TIMESTAMP.match(text or "")
    if not match:
        return None
    seconds = calendar.timegm(tuple(int(g) for g in match.groups()))
    return seconds if 0 <= seconds <= fmt.MAX_UNSIGNED_32 else None


class DumpPage:
    def __init__(self):
        self.title = ""
        self.namespace = None
        self.id = ""
        self.redirect = None
        self.timestamp = None
        self.text = None
        self.model = None
        self.line = 0


class SiteInfo:
    def __init__(self):
        self.name = ""
        self.base = ""
        self.first_letter = True
        self.namespaces = dict(CANONICAL_NAMESPACES)
        self.language = ""
        self.version = ""


def read_dump(path, report, keep_text):
    """SiteInfo and the pages of the main and the template namespace, in dump order; None
    after an error."""
    info = SiteInfo()
    pages = []
    try:
        stream = open_dump(path)
    except (OSError, ValueError) as problem:
        report.error(path, 0, "cannot read the dump: %s"
                     % (problem.strerror if isinstance(problem, OSError) else problem))
        return None, None
    page = None
    revision_time = None
    revision_text = None
    revision_model = None
    try:
        with stream:
            events = ET.iterparse(stream, events=("start", "end"))
            root = None
            for event, element in events:
                tag = local(element.tag)
                if event == "start":
                    if root is None:
                        root = element
                        if tag != "mediawiki":
                            report.error(path, 0, "this is no MediaWiki dump: its XML starts "
                                         "with <%s>, not <mediawiki>" % tag)
                            return None, None
                        info.version = element.get("version", "")
                        info.language = element.get(
                            "{http://www.w3.org/XML/1998/namespace}lang", "")
                    elif tag == "page":
                        page = DumpPage()
                    elif tag == "revision":
                        revision_time = revision_text = revision_model = None
                    continue
                if tag == "siteinfo":
                    read_siteinfo(element, info)
                    element.clear()
                elif page is None:
                    continue
                elif tag == "title" and page.title == "":
                    page.title = element.text or ""
                elif tag == "ns":
                    page.namespace = int((element.text or "0").strip() or 0)
                elif tag == "id" and not page.id and revision_time is None:
                    page.id = (element.text or "").strip()
                elif tag == "redirect":
                    page.redirect = element.get("title") or ""
                elif tag == "timestamp":
                    revision_time = element.text
                elif tag == "model":
                    revision_model = element.text
                elif tag == "text":
                    revision_text = element.text or ""
                elif tag == "revision":
                    stamp = parse_timestamp(revision_time)
                    if page.timestamp is None or (stamp or 0) >= page.timestamp:
                        page.timestamp = stamp or 0
                        page.text = revision_text if keep_text(page) else None
                        page.model = revision_model
                    element.clear()
                elif tag == "page":
                    if page.namespace is None:
                        page.namespace = namespace_of(page.title, info)
                    if page.namespace in (0, TEMPLATE_NAMESPACE):
                        pages.append(page)
                    page = None
                    root.clear()
    except ET.ParseError as problem:
        line, column = problem.position
        report.error(path, line, "the dump is not whole or not well-formed XML (column %d): "
                     "%s" % (column, problem))
        return None, None
    except (OSError, EOFError, lzma.LZMAError) as problem:
        report.error(path, 0, "cannot read the dump: %s" % problem)
        return None, None
    if info.version and info.version not in KNOWN_SCHEMAS:
        report.warning(path, 0, "export schema %s: this builder knows 0.8 to 0.11; read as "
                       "they are" % info.version)
    return info, pages


def read_siteinfo(element, info):
    for child in element:
        tag = local(child.tag)
        if tag == "sitename":
            info.name = (child.text or "").strip()
        elif tag == "base":
            info.base = (child.text or "").strip()
        elif tag == "case":
            info.first_letter = (child.text or "").strip() != "case-sensitive"
        elif tag == "namespaces":
            for namespace in child:
                key = namespace.get("key")
                if key is not None and re.match(r"-?\d+$", key) and namespace.text:
                    info.namespaces[normal_key(namespace.text)] = int(key)


def normal_key(text):
    return re.sub(r"[\s_]+", " ", text).strip().lower()


def namespace_of(title, info):
    prefix, colon, _ = title.partition(":")
    if colon and normal_key(prefix) in info.namespaces:
        return info.namespaces[normal_key(prefix)]
    return 0


def normal_title(text, first_letter):
    text = html.unescape(text)
    if "%" in text:
        try:
            text = urllib.parse.unquote(text, errors="strict")
        except UnicodeDecodeError:
            pass
    text = re.sub(r"[\s_]+", " ", text).strip()
    if first_letter and text:
        text = text[0].upper() + text[1:]
    return text


# ---------------------------------------------------------------- the importer

class MediaWikiImporter(Importer):
    what = "MediaWiki dumps"

    def convert(self, report):
        self.mw = need_module("mwparserfromhell", "python3-mwparserfromhell", self.what)
        counted = [0]

        def keep_text(page):
            # Past the reader's limit the texts are of no use: the count is enough.
            if page.namespace == TEMPLATE_NAMESPACE:
                return True
            if page.namespace not in (0, None):
                return False
            if page.redirect is not None:
                return True
            counted[0] += 1
            return counted[0] <= fmt.MAX_PAGES + 1

        info, pages = read_dump(self.source, report, keep_text)
        if info is None:
            return None, None
        self.info = info
        if (not self.language_given and info.language and
                info.language.upper() != self.language):
            report.warning(self.source, 0, "the dump's language is %s and the export's is %s: "
                           "give --language to choose" % (info.language, self.language))
        self.by_title = {}
        self.redirects = {}
        content = []
        templates, template_redirects = {}, {}
        for page in pages:
            if page.namespace == TEMPLATE_NAMESPACE:
                key = template_key(page.title)
                target = page.redirect if page.redirect is not None else \
                    redirect_target(page.text or "")
                if target:
                    template_redirects[key] = template_key(target.partition("#")[0])
                elif page.model in (None, "wikitext"):
                    templates[key] = page.text or ""
                continue
            title = normal_title(page.title, False)
            if page.redirect is not None or (page.text or "").lstrip()[:9].upper() \
                    == "#REDIRECT":
                target = page.redirect or redirect_target(page.text or "")
                self.redirects[title] = normal_title(target.partition("#")[0],
                                                     info.first_letter)
                continue
            if page.model not in (None, "wikitext"):
                report.warning(self.source, 0, "page %r is %s, not wikitext: left out"
                               % (page.title, page.model))
                continue
            if title in self.by_title:
                # A dump made of several exports may hold a page twice: the newer counts.
                if (page.timestamp or 0) < (self.by_title[title].timestamp or 0):
                    continue
                content.remove(self.by_title[title])
            self.by_title[title] = page
            content.append(page)
        if not content:
            report.error(self.source, 0, "the dump has no page in the main namespace")
            return None, None
        if len(content) > fmt.MAX_PAGES:
            report.error(self.source, 0, "the dump has %d pages in the main namespace: the "
                         "reader's index holds %d" % (len(content), fmt.MAX_PAGES))
            return None, None
        self.routes = assign_routes([normal_title(p.title, False) for p in content], "_")
        self.route_titles = {route: title for title, route in self.routes.items()}
        self.aliases[self.language] = self.redirect_aliases()
        self.prefix = site_prefix(info.base)
        main_title = normal_title(urllib.parse.unquote(info.base[len(self.prefix):]), False) \
            if self.prefix else ""
        name = info.name or "MediaWiki"
        self.site_name = info.name or self.site_name
        self.missing = {}
        self.unknown = {}
        self.expander = None
        if templates:
            server = re.match(r"[a-z]+://[^/]*", info.base or "")
            self.expander = TemplateExpander(self.mw, templates, template_redirects,
                                             info.name, server.group(0) if server else "",
                                             self.exists,
                                             lambda name: is_maintenance(family_key(name)))
        built = []
        for page in content:
            title = normal_title(page.title, False)
            display = "%s[%s]" % (self.source, title)
            text = page_source(report, display, page.text or "")
            blocks = convert_page(report, display, lambda: WikiConverter(
                self, title, display, report).convert(text, page.timestamp or 0))
            if blocks is None:
                continue
            address = "/" + urllib.parse.quote(title.replace(" ", "_"), safe=";@$!*(),/~:")
            if self.web:
                url = web_template(self.web, self.language, address)
            else:
                url = self.prefix + address[1:] if self.prefix else ""
            built.append(self.finish_page(report, display, title, self.routes[title],
                                          page.timestamp or 0, url, blocks,
                                          0 if title == main_title else None))
        self.summaries(report)
        return name, built

    def exists(self, title):
        title = normal_title(title, self.info.first_letter)
        prefix, colon, rest = title.partition(":")
        if colon and self.info.namespaces.get(normal_key(prefix)) == TEMPLATE_NAMESPACE:
            return self.expander is not None and self.expander.defines(rest)
        return title in self.by_title or title in self.redirects

    def summaries(self, report):
        """One line for the links to pages outside the dump and one for the templates that
        nothing renders, each naming those used most, instead of a warning per use."""
        for counts, (use, joint, thing), done in (
                (self.missing, ("link", "to", "page"), "kept as text; the most linked"),
                (self.unknown, ("use", "of", "template"), "left out; the most used")):
            if counts:
                uses = sum(counts.values())
                report.warning(self.source, 0, "%d %s%s %s %d %s%s that the dump lacks, %s: %s"
                               % (uses, use, "" if uses == 1 else "s", joint, len(counts),
                                  thing, "" if len(counts) == 1 else "s", done,
                                  most_used(counts, 20)))

    def redirect_aliases(self):
        """A contents line for each redirect, so that the reader's search finds a page by its
        other names too ("ANOVA" for "Analysis of variance"); a name that only differs from
        its page's in letter case or accents would find nothing new."""
        found = []
        for title in sorted(self.redirects):
            target = title
            seen = set()
            while target in self.redirects and target not in seen and \
                    target not in self.by_title:
                seen.add(target)
                target = self.redirects[target]
            if target not in self.routes or search_fold(title) == search_fold(target):
                continue
            found.append(title)
        taken = set(self.routes.values())
        aliases = []
        for title, route in sorted(assign_routes(found, "_").items()):
            if route in taken:
                route = route.rstrip("/") + "~" + name_hash(title)
            if route in taken:
                continue
            taken.add(route)
            target = self.resolve(title)
            shown = "%s \u2192 %s" % (title, self.route_titles[target])
            aliases.append(Alias(cut_utf8(shown, fmt.MAX_TITLE_BYTES), route, target))
        return aliases

    def resolve(self, title):
        """The route of a main namespace title, following redirects; None when missing."""
        seen = set()
        while title in self.redirects and title not in seen and title not in self.by_title:
            seen.add(title)
            title = self.redirects[title]
        return self.routes.get(title)


def most_used(counts, many):
    ranked = sorted(counts.items(), key=lambda item: (-item[1], item[0]))
    shown = ", ".join("%s (%d)" % item for item in ranked[:many])
    return shown + (", ..." if len(ranked) > many else "")


def redirect_target(text):
    match = re.match(r"\s*#REDIRECT\s*:?\s*\[\[([^\]|]*)", text, re.I)
    return match.group(1) if match else ""


def site_prefix(base):
    """The address of the site's pages without the title: the base URL of the dump less
    its main page's name."""
    if not base:
        return ""
    cut = max(base.rfind("/"), base.rfind("="))
    if cut < base.find("//") + 2:
        return ""
    return base[:cut + 1]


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
        blocks = walker.finish()
        pending = [note for note in self.notes if not note.shown]
        if pending:
            blocks.append(Block("rule", walker.line))
            blocks.extend(self.note_blocks(pending, walker.line))
        if expander is not None and expander.regions:
            # Messages name the line of the page's own text, not of its expansion.
            for block in blocks:
                block.line = expander.source_line(block.line)
        return blocks

    def note_blocks(self, notes, line):
        blocks = []
        for note in notes:
            note.shown = True
            blocks.append(Block("item", line, [Span(note.label + " ")] + note.spans,
                                mark="-"))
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
            inner = Walker(self, walker.line, inline=True)
            inner.walk(tag.contents.nodes)
            note.spans = inner.inline_spans()
        walker.add(note.label, None)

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
        walker.add(note.label, None)


class Walker:
    """Walks wikicode and gathers blocks, line by line as MediaWiki reads it."""

    def __init__(self, page, line, inline=False):
        self.page = page
        self.mw = page.mw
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
        self.trail = None
        self.gap = False

    # -- output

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

    def sub_blocks(self, nodes):
        walker = Walker(self.page, self.line)
        # A cell or a quotation starts mid-line: a blank there makes no preformatted text.
        walker.at_line_start = False
        walker.styles = list(self.styles)
        walker.walk(nodes)
        return walker.finish()

    # -- walking

    def walk_top(self, nodes):
        position_lines = self.line
        for node in nodes:
            source = str(node)
            self.walk([node])
            position_lines += source.count("\n")
            self.line = position_lines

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
                self.spans.append(Span(match.group(0), trail[1], trail[0]))
                value = value[match.end():]
            self.text(value)
            return
        if isinstance(node, nodes.Comment):
            return
        if not isinstance(node, nodes.Tag):
            # Whatever a template shows, the line no longer starts with a blank.
            self.at_line_start = False
        if isinstance(node, nodes.HTMLEntity):
            self.add(node.normalize())
        elif isinstance(node, nodes.Heading):
            spans = self.inline_of(node.title.nodes)
            self.block(Block("heading", self.line, spans, level=max(1, node.level - 1)))
        elif isinstance(node, nodes.Wikilink):
            self.wikilink(node)
        elif isinstance(node, nodes.ExternalLink):
            self.external(node)
        elif isinstance(node, nodes.Tag):
            self.tag(node)
        elif isinstance(node, nodes.Template):
            self.template(node)
        # Comments, template arguments and the rest show nothing.

    def template(self, node):
        key = family_key(str(node.name))
        if key.startswith("template:"):
            key = key[len("template:"):].strip()
        if key.startswith("reflist") or key in ("references", "refs", "notelist",
                                                "notelist-ua", "notes", "reflist-talk"):
            self.references()
        elif key.startswith(("cite", "citation")) and not key.startswith("citation needed"):
            self.citation(node)
        elif not render_family(self, key, node):
            named = [p for p in node.params if p.showkey]
            first, self.page.first_template = self.page.first_template, False
            if key.startswith("infobox") or (first and named):
                self.infobox(node, key)
            elif key and not key.startswith("#"):
                counts = self.page.importer.unknown
                name = str(node.name).strip()
                name = name[:1].upper() + name[1:]
                counts[name] = counts.get(name, 0) + 1

    def wikitext(self, text, style=None):
        """Wikitext that a template gives, walked inline where the template stood."""
        text = re.sub(r"\s*\n\s*", " ", text)
        if not text.strip():
            return
        if not _MARKUP.search(text):
            # Plain words need no parsing, which would only give them back.
            self.add(text, style or "inherit")
            return
        if style:
            self.styles.append(style)
        self.walk(self.mw.parse(text).nodes)
        if style:
            self.styles.pop()

    def spans_of(self, text):
        """Inline spans of wikitext that a template gives."""
        if not _MARKUP.search(text):
            return [Span(text, self.style(), self.link)]
        return self.inline_of(self.mw.parse(text).nodes)

    def infobox(self, node, key):
        """An infobox the dump lacks: its facts as "name: value" lines at the top."""
        named = {}
        for param in node.params:
            if param.showkey:
                named[str(param.name).strip()] = str(param.value).strip()
        spans = []
        for label, field in infobox_fields(named):
            value = self.spans_of(named[field])
            if not plain(value).strip():
                continue
            if spans:
                spans.append(BREAK)
            if label:
                spans.append(Span(plain(self.inline_of(self.mw.parse(label).nodes)).strip() +
                                  ": ", "b"))
                spans.extend(value)
            else:
                spans.extend(Span(s.text, "b", s.link) for s in value if not is_break(s))
        if not spans:
            return
        block = Block("para", self.line, spans)
        if self is self.page.top and not self.inline:
            self.blocks.insert(self.page.infoboxes, block)
            self.page.infoboxes += 1
        else:
            self.block(block)

    def text(self, value):
        value = _MAGIC_WORD.sub("", value)
        pieces = value.split("\n")
        for k, piece in enumerate(pieces):
            if k > 0:
                if self.inline:
                    self.spans.append(Span(" ", None, self.link))
                else:
                    self.end_line()
                    self.line += 1
            if piece:
                self.add(piece)

    def inline_of(self, nodes):
        walker = Walker(self.page, self.line, inline=True)
        walker.styles = list(self.styles)
        walker.link = self.link
        walker.walk(nodes)
        return walker.inline_spans()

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
            spans = [Span(html.unescape(shown), self.style())]
        self.at_line_start = False
        link = target if kind == "page" and self.link is None else self.link
        for span in spans:
            if is_break(span):
                self.spans.append(Span(" ", self.style(), link))
            else:
                self.spans.append(Span(span.text, span.style, link))
        self.trail = (link, self.style()) if kind == "page" and link else None

    def external(self, node):
        url = str(node.url).strip()
        if url.startswith("//"):
            url = "https:" + url
        target = check_web(html.unescape(url))
        if node.title is not None and str(node.title).strip():
            spans = self.inline_of(node.title.nodes)
        else:
            spans = [Span(url, self.style())]
        link = target if self.link is None else self.link
        self.at_line_start = False
        for span in spans:
            if not is_break(span):
                self.spans.append(Span(span.text, span.style, link))

    def citation(self, node):
        """A citation template shows what it cites: the title, the source's address and
        who wrote it, where it was published and when; the rest of the template goes."""
        def field(*names):
            for name in names:
                if node.has(name):
                    value = tidy(self.inline_of(node.get(name).value.nodes))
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
                self.spans.append(Span(span.text, span.style, url or self.link))
            self.at_line_start = False
        for value in parts:
            self.add(", " if title or value is not parts[0] else "")
            for span in value:
                self.spans.append(Span(span.text, span.style, self.link))
            self.at_line_start = False

    def references(self):
        pending = [note for note in self.page.notes if not note.shown]
        if pending and not self.inline:
            for block in self.page.note_blocks(pending, self.line):
                self.block(block)

    def tag(self, node):
        name = str(node.tag).strip().lower()
        markup = node.wiki_markup
        if markup and name in ("li", "dt", "dd") and not self.inline:
            if name == "dd" and self.prefix.endswith(";") and self.spans:
                # "; term : definition" on one line
                term_prefix = self.prefix
                self.end_line()
                self.prefix = term_prefix[:-1] + ":"
            else:
                self.prefix += markup[-1] if name != "li" else markup
            self.at_line_start = False
            return
        if name == "hr":
            self.block(Block("rule", self.line))
            return
        if name == "br":
            self.add_break()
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
                        self.page.note(child, Walker(self.page, self.line, inline=True))
            self.references()
            return
        contents = node.contents.nodes if node.contents is not None else []
        if name == "nowiki":
            self.add(html.unescape(str(node.contents or "")))
            return
        if name == "pre" or name in RAW_PRE_TAGS:
            raw = str(node.contents or "")
            if name == "pre":
                raw = html.unescape(raw)
            if self.inline or (name in RAW_PRE_TAGS and node.has("inline")):
                self.add(re.sub(r"\s+", " ", raw), "c")
                return
            lines = raw.strip("\n").split("\n")
            self.block(Block("pre", self.line, lines=[line.rstrip() for line in lines]))
            return
        if name == "table":
            if self.holds_table(node):
                # A table that lays out other tables: its cells one after another, so that
                # the tables inside keep their rows.
                self.layout_table(node)
                return
            self.block(self.table(node))
            return
        if name in HEADING_TAGS:
            self.block(Block("heading", self.line, self.inline_of(contents),
                             level=max(1, HEADING_TAGS[name] - 1)))
            return
        if name == "blockquote":
            blocks = self.sub_blocks(contents)
            paragraphs = [b.spans for b in blocks if b.spans] + \
                [[Span(line)] for b in blocks if b.kind == "pre" for line in b.lines]
            self.block(Block("quote", self.line, paragraphs=paragraphs))
            return
        if name in ("ul", "ol", "dl"):
            self.html_list(node, name, 0)
            return
        if name == "poem":
            self.poem(str(node.contents or ""))
            return
        if name in BLOCK_TAGS and not self.inline:
            self.block_boundary()
            self.walk(contents)
            self.block_boundary()
            return
        if name in ("sub", "sup"):
            spans = self.inline_of(contents)
            text = plain(spans).strip()
            mark = (superscript(text) if name == "sup" else subscript(text))[:1]
            if text and mark in "^_" and not text.startswith(mark):
                self.spans.append(Span(mark, self.style(), self.link))
            self.at_line_start = False
            self.spans.extend(spans)
            return
        style = None
        if name in CODE_TAGS:
            if name in ("math", "chem", "ce"):
                self.add(str(node.contents or "").strip(), "c")
                return
            style = "c"
        elif name in BOLD_TAGS:
            style = "b"
        elif name in ITALIC_TAGS:
            style = "i"
        elif name == "mark":
            style = "h"
        if style:
            self.styles.append(style)
            self.walk(contents)
            self.styles.pop()
        else:
            self.walk(contents)

    def block_boundary(self):
        if self.spans:
            self.end_line()
        self.flush_pre()
        self.flush_paragraph()

    def poem(self, text):
        code = self.mw.parse(text.strip("\n"))
        self.block_boundary()
        lines = str(code).split("\n")
        for k, line in enumerate(lines):
            if k:
                self.add_break()
            self.walk(self.mw.parse(line).nodes)
        self.block_boundary()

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
                self.block(Block("item", self.line, spans, depth=depth, mark=mark))
            elif tag == "dt":
                self.block(Block("term", self.line, spans, depth=depth))
            elif tag == "dd":
                self.block(Block("indent", self.line, spans, depth=depth + 1))
            for sub in nested:
                self.html_list(sub, str(sub.tag).lower(), depth + 1)

    # -- tables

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
                    caption = self.inline_of(child.contents.nodes)
                    if caption and caption[0].text.startswith("+"):
                        caption[0] = Span(caption[0].text[1:], caption[0].style,
                                          caption[0].link)
                    continue
                loose.append(child)
            elif tag == "caption":
                caption = self.inline_of(child.contents.nodes if child.contents else [])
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
        block = Block("table", self.line, rows=grid)
        if caption:
            self.block(Block("para", self.line, [Span(s.text, "b", s.link) for s in caption]))
        return block

    def holds_table(self, node):
        for tag in node.contents.filter_tags(recursive=True) if node.contents else []:
            if str(tag.tag).strip().lower() == "table":
                return True
        return False

    def layout_table(self, node):
        self.block_boundary()
        for child in node.contents.filter_tags(recursive=False) if node.contents else []:
            tag = str(child.tag).strip().lower()
            if tag in ("tr", "thead", "tbody", "tfoot"):
                self.layout_table(child)
            elif tag in ("td", "th", "caption"):
                for block in self.sub_blocks(child.contents.nodes if child.contents else []):
                    self.block(block)
        self.block_boundary()

    def cell_spans(self, cell):
        blocks = self.sub_blocks(cell.contents.nodes if cell.contents is not None else [])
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


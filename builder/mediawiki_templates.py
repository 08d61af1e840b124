"""Templates of a MediaWiki dump, expanded as the wiki itself would expand them.

A dump made with its templates carries the Template: namespace; a page that
uses them reads as its readers see it only once they are expanded.  The
expander works on the text, before the page is converted, as MediaWiki's
own preprocessor does: parameters with their defaults, nested templates,
the core parser functions and the common magic words.  A template that the
dump lacks, or one that needs a Lua module (#invoke), is left in the text
with its arguments expanded, for the converter to render or to count.
Depth, loops and the size of the expansion are bounded, so that no page can
make the build run away.
"""

import re
import time

from parser_functions import (GREATER, LESS, TEXT_FUNCTIONS, ExpressionError, error_text,
                              evaluate, format_number, format_time, int_or, same_value,
                              wiki_encode)
from template_values import MONTHS

MAX_DEPTH = 40                  # nesting of templates, as MediaWiki allows
MAX_EXPANSION = 2 * 1024 * 1024  # characters of expanded text per page

_MODULE_ONLY = re.compile(r"\s*\{\{\s*#invoke:[^{}]*\}\}\s*$", re.I)
_SKIPPED_TAGS = ("nowiki", "pre", "syntaxhighlight", "source", "math", "chem", "ce", "score",
                 "timeline", "graph", "templatedata", "hiero")


class Unexpandable(Exception):
    """The template needs what this expander does not run (a Lua module)."""


class Frame:
    """One template call: its title and its arguments."""

    def __init__(self, title, args, parent=None):
        self.title = title
        self.args = args
        self.parent = parent

    def stack(self):
        frame = self
        while frame is not None:
            yield frame.title
            frame = frame.parent


def template_key(name):
    """A template's name as the wiki finds it: blanks for underscores, the first letter in
    capitals, without a Template: prefix."""
    name = re.sub(r"[\s_]+", " ", name).strip()
    prefix, colon, rest = name.partition(":")
    if colon and prefix.strip().lower() in ("template", "tmpl"):
        name = rest.strip()
    return name[:1].upper() + name[1:]


def transcluded_part(text):
    """What a template page gives when it is used: its <onlyinclude> parts when it has
    them, else all but its <noinclude> parts; <includeonly> marks fall away."""
    if re.search(r"<onlyinclude\s*>", text, re.I):
        text = "".join(re.findall(r"<onlyinclude\s*>(.*?)(?:</onlyinclude\s*>|$)", text,
                                  re.I | re.S))
    text = re.sub(r"<noinclude\s*>.*?(?:</noinclude\s*>|$)", "", text, flags=re.I | re.S)
    return re.sub(r"</?includeonly\s*>", "", text, flags=re.I)


def page_part(text):
    """What a page shows of its own text: no <includeonly> parts, no marks."""
    text = re.sub(r"<includeonly\s*>.*?(?:</includeonly\s*>|$)", "", text, flags=re.I | re.S)
    return re.sub(r"</?(?:noinclude|onlyinclude)\s*>", "", text, flags=re.I)


class TemplateExpander:
    """Expands the templates of one dump's pages.

    templates: template key -> its page text; redirects: template key -> key;
    exists: a function that tells whether a page title exists in the dump; key_of: a
    template's name as used to its key, for a wiki that names the namespace its own way."""

    def __init__(self, mw, templates, redirects, site_name="", server="", exists=None,
                 left_alone=None, key_of=template_key):
        self.mw = mw
        self.key_of = key_of
        # Templates the converter leaves out whatever the dump makes of them (notes to the
        # wiki's editors): not worth expanding.
        self.left_alone = left_alone or (lambda name: False)
        self.templates = templates
        self.redirects = redirects
        self.site_name = site_name
        self.server = server
        self.exists = exists or (lambda title: False)
        self.problems = []
        self.size = 0
        self.now = 0
        self.title = ""
        self._bodies = {}

    def defines(self, name):
        return self.resolve(self.key_of(name)) is not None

    def resolve(self, key):
        seen = set()
        while key in self.redirects and key not in seen and key not in self.templates:
            seen.add(key)
            key = self.redirects[key]
        return key if key in self.templates else None

    def expand_page(self, title, text, now):
        """The page's text with its templates expanded, and the problems met (messages)."""
        self.problems = []
        self.size = 0
        self.now = now
        self.title = title
        self.words = None
        self.regions = []   # (first, last expanded line, first, last line of the page's own)
        text = page_part(text)
        if "{{" not in text:
            return text, []
        # Only the templates are parsed here: the converter parses the page once more.
        frame = Frame(None, None)
        out = []
        position = 0
        lines = [1, 1]      # of the expanded text and of the page's own, where out ends
        for start, end in template_regions(text):
            out.append(text[position:start])
            shift = text.count("\n", position, start)
            lines = [lines[0] + shift, lines[1] + shift]
            region = text[start:end]
            result = region if self.stays(region) else self.expand(region, frame)
            out.append(result)
            if result != region:
                self.regions.append((lines[0], lines[0] + result.count("\n"), lines[1],
                                     lines[1] + region.count("\n")))
            lines = [lines[0] + result.count("\n"), lines[1] + region.count("\n")]
            position = end
        out.append(text[position:])
        expanded = "".join(out)
        return expanded.replace(LESS, "<").replace(GREATER, ">"), self.problems

    def source_line(self, line):
        """The line of the page's own text that a line of its expanded text comes from: a
        line that a template gave is the line where the template starts."""
        offset = 0
        for first, last, source, source_end in self.regions:
            if line < first:
                break
            if line <= last:
                return source
            offset = source_end - last
        return line + offset

    def stays(self, region):
        """Whether a template of the page would come out as it is, without parsing it: one
        with nothing inside to expand, which the dump lacks or leaves to a Lua module."""
        inner = region[2:-2]
        if "{" in inner or "}" in inner or "<" in inner:
            return False
        name = inner.split("|", 1)[0].strip()
        if self.left_alone(name):
            return True
        if not name or name.startswith("#") or ":" in name or name.upper() == name:
            return False
        found = self.resolve(self.key_of(name))
        return found is None or self.module_only(found)

    def problem(self, message):
        if message not in self.problems:
            self.problems.append(message)

    # -- the text

    def expand(self, text, frame):
        if "expr:" in text:
            text = protect_comparisons(text)
        code = self.mw.parse(text, skip_style_tags=True)
        self.expand_code(code, frame)
        return str(code)

    def expand_code(self, code, frame):
        """Replaces the templates and arguments of wikicode by their expansions, in place."""
        nodes = self.mw.nodes
        for index, node in enumerate(code.nodes):
            if isinstance(node, nodes.Template):
                code.nodes[index] = nodes.Text(self.template(node, frame))
            elif isinstance(node, nodes.Argument):
                code.nodes[index] = nodes.Text(self.argument(node, frame))
            elif isinstance(node, nodes.Comment):
                code.nodes[index] = nodes.Text("")
            elif isinstance(node, nodes.Tag):
                if str(node.tag).strip().lower() in _SKIPPED_TAGS:
                    continue
                for attribute in node.attributes:
                    if attribute.value is not None:
                        self.expand_code(attribute.value, frame)
                if node.contents is not None:
                    self.expand_code(node.contents, frame)
            elif isinstance(node, nodes.Wikilink):
                self.expand_code(node.title, frame)
                if node.text is not None:
                    self.expand_code(node.text, frame)
            elif isinstance(node, nodes.ExternalLink):
                self.expand_code(node.url, frame)
                if node.title is not None:
                    self.expand_code(node.title, frame)
            elif isinstance(node, nodes.Heading):
                self.expand_code(node.title, frame)

    def text_of(self, code, frame):
        """The expansion of a piece of wikicode (a name, an argument) as text."""
        self.expand_code(code, frame)
        return str(code)

    def param_text(self, param, frame):
        """A whole argument as written, "name=value" or "value", expanded."""
        if param.showkey:
            self.expand_code(param.name, frame)
        self.expand_code(param.value, frame)
        return str(param)

    def grow(self, text):
        self.size += len(text)
        if self.size > MAX_EXPANSION:
            self.problem("its templates expand to more than %d characters: the rest is left "
                         "out" % MAX_EXPANSION)
            return ""
        return text

    # -- arguments

    def argument(self, node, frame):
        name = self.text_of(node.name, frame).strip()
        if frame.args is not None and name in frame.args:
            return frame.args[name]
        if node.default is not None:
            return self.text_of(node.default, frame)
        return str(node)

    # -- templates

    def template(self, node, frame):
        if self.size > MAX_EXPANSION:
            return ""
        name = self.text_of(node.name, frame)
        head = name.strip()
        for prefix in ("subst:", "safesubst:"):
            if head.lower().startswith(prefix):
                head = head[len(prefix):].strip()
        function, colon, first = head.partition(":")
        key = function.strip().lower()
        if colon and key.startswith("#"):
            if frame.title is None and key == "#invoke":
                return self.kept(node, frame)
            return self.grow(self.parser_function(key, first, node.params, frame))
        if colon and key in TEXT_FUNCTIONS:
            return self.grow(TEXT_FUNCTIONS[key](self, first, node.params, frame))
        if not colon and head.upper() == head and head in self.magic_words():
            return self.words[head]
        if head in ("!", "="):
            return "|" if head == "!" else "="
        if head.startswith(":") or self.left_alone(head):
            return str(node)        # a page of the main namespace: not expanded here
        found = self.resolve(self.key_of(head))
        if found is None:
            return self.kept(node, frame)
        if found in frame.stack():
            self.problem("template loop: Template:%s uses itself; the inner use is left out"
                         % found)
            return ""
        depth = sum(1 for _ in frame.stack())
        if depth > MAX_DEPTH:
            self.problem("templates nested more than %d deep: the deeper ones are left out"
                         % MAX_DEPTH)
            return ""
        if self.module_only(found):
            return self.kept(node, frame)
        args = self.arguments(node.params, frame)
        size = self.size
        try:
            return self.grow(self.expand(self.body(found), Frame(found, args, frame)))
        except Unexpandable:
            # Left to the converter, which renders the well-known ones by their arguments.
            self.size = size
            return self.kept(node, frame)

    def kept(self, node, frame):
        """A template left to the converter, with its arguments expanded."""
        for param in node.params:
            self.param_text(param, frame)
        return str(node)

    def arguments(self, params, frame):
        args = {}
        position = 0
        for param in params:
            value = self.text_of(param.value, frame)
            if param.showkey:
                args[self.text_of(param.name, frame).strip()] = value.strip()
            else:
                position += 1
                args[str(position)] = value
        return args

    def module_only(self, key):
        """Whether the template is one call of a Lua module and nothing else, as the
        wiki's citation and unit templates are: it is left to the converter at once."""
        return _MODULE_ONLY.match(self.body(key)) is not None

    def body(self, key):
        if key not in self._bodies:
            self._bodies[key] = transcluded_part(self.templates[key])
        return self._bodies[key]

    def magic_words(self):
        if self.words is None:
            self.words = self.make_magic_words()
        return self.words

    def make_magic_words(self):
        stamp = time.gmtime(self.now)
        title = self.title
        namespace, colon, rest = title.partition(":")
        words = {
            "PAGENAME": title, "FULLPAGENAME": title, "PAGENAMEE": wiki_encode(title),
            "FULLPAGENAMEE": wiki_encode(title), "BASEPAGENAME": title.rsplit("/", 1)[0],
            "SUBPAGENAME": title.rsplit("/", 1)[-1], "ROOTPAGENAME": title.split("/", 1)[0],
            "NAMESPACE": "", "NAMESPACEE": "", "TALKPAGENAME": "Talk:" + title,
            "SITENAME": self.site_name, "SERVER": self.server, "SERVERNAME":
                re.sub(r"^[a-z]+://", "", self.server),
            "CURRENTYEAR": "%04d" % stamp.tm_year, "CURRENTMONTH": "%02d" % stamp.tm_mon,
            "CURRENTMONTH1": str(stamp.tm_mon), "CURRENTMONTHNAME": MONTHS[stamp.tm_mon - 1],
            "CURRENTMONTHABBREV": MONTHS[stamp.tm_mon - 1][:3], "CURRENTDAY":
                str(stamp.tm_mday), "CURRENTDAY2": "%02d" % stamp.tm_mday,
            "CURRENTDOW": str((stamp.tm_wday + 1) % 7), "CURRENTDAYNAME":
                time.strftime("%A", stamp), "CURRENTTIME": "%02d:%02d" % (stamp.tm_hour,
                                                                         stamp.tm_min),
            "CURRENTHOUR": "%02d" % stamp.tm_hour, "CURRENTTIMESTAMP":
                time.strftime("%Y%m%d%H%M%S", stamp),
            "REVISIONYEAR": "%04d" % stamp.tm_year, "REVISIONMONTH": "%02d" % stamp.tm_mon,
            "REVISIONDAY": str(stamp.tm_mday), "CONTENTLANGUAGE": "en",
        }
        for key in list(words):
            if key.startswith("CURRENT"):
                words["LOCAL" + key[len("CURRENT"):]] = words[key]
        return words

    # -- parser functions

    def parser_function(self, key, first, params, frame):
        def raw(k):
            return self.param_text(params[k], frame) if k < len(params) else ""

        def branch(k):
            return raw(k).strip()

        if key == "#if":
            return branch(0) if first.strip() else branch(1)
        if key == "#ifeq":
            return branch(1) if same_value(first, raw(0)) else branch(2)
        if key == "#ifexist":
            return branch(0) if self.exists(first.strip()) else branch(1)
        if key == "#iferror":
            if re.search(r"class\s*=\s*[\"']?[^\"'>]*\berror\b", first):
                return branch(0)
            return branch(1) if len(params) > 1 else first.strip()
        if key == "#ifexpr":
            try:
                result = evaluate(first)
            except ExpressionError as problem:
                return error_text(problem)
            return branch(0) if result else branch(1)
        if key == "#expr":
            try:
                return format_number(evaluate(first)) if first.strip() else ""
            except ExpressionError as problem:
                return error_text(problem)
        if key == "#switch":
            return self.switch(first.strip(), params, frame)
        if key == "#tag":
            name = first.strip()
            content = self.text_of(params[0].value, frame) if params and \
                not params[0].showkey else ""
            attributes = "".join(' %s="%s"' % (self.text_of(p.name, frame).strip(),
                                               self.text_of(p.value, frame).strip())
                                 for p in params if p.showkey)
            return "<%s%s>%s</%s>" % (name, attributes, content, name)
        if key in ("#invoke", "#lst", "#lsth", "#section", "#section-h"):
            raise Unexpandable(key)
        if key == "#language":
            return first.strip()
        if key == "#titleparts":
            parts = first.strip().split("/")
            count = int_or(raw(0).strip(), 0)
            start = int_or(raw(1).strip(), 1)
            begin = start - 1 if start > 0 else len(parts) + start
            chosen = parts[begin:]
            if count > 0:
                chosen = chosen[:count]
            elif count < 0:
                chosen = chosen[:count]
            return "/".join(chosen)
        if key == "#time" or key == "#timel":
            return format_time(first.strip(), raw(0).strip(), self.now)
        if key == "#len":
            return str(len(first.strip()))
        if key == "#sub":
            text = first.strip()
            start = int_or(raw(0).strip(), 0)
            length = int_or(raw(1).strip(), 0)
            piece = text[start:] if start >= 0 else text[len(text) + start:]
            return piece[:length] if length > 0 else piece[:len(piece) + length] \
                if length < 0 else piece
        if key == "#rel2abs":
            return first.strip()
        # A function of an extension this expander does not know shows nothing.
        return ""

    def switch(self, value, params, frame):
        default = None
        matched = False
        last = None
        for k, param in enumerate(params):
            if param.showkey:
                case = self.text_of(param.name, frame).strip()
                if matched or same_value(value, case):
                    return self.text_of(param.value, frame).strip()
                if case == "#default":
                    default = param
                last = None
            else:
                case = self.text_of(param.value, frame).strip()
                if same_value(value, case):
                    matched = True      # falls through to the next case with a value
                last = param if k == len(params) - 1 else None
        if last is not None:
            return self.text_of(last.value, frame).strip()
        if default is not None:
            return self.text_of(default.value, frame).strip()
        return ""


_REGION = re.compile(r"<!--|<(nowiki|pre|syntaxhighlight|source|math)\b[^>]*?(/?)>|\{\{",
                     re.I)


def template_regions(text):
    """(start, end) of each outermost {{...}} of a page, outside comments and the tags whose
    text is no wikitext; an unclosed one is text, as the wiki reads it."""
    position = 0
    while True:
        match = _REGION.search(text, position)
        if not match:
            return
        found = match.group(0)
        if found == "<!--":
            end = text.find("-->", match.end())
            position = len(text) if end < 0 else end + 3
            continue
        if found != "{{":
            if match.group(2):
                position = match.end()
                continue
            close = re.compile(r"</%s\s*>" % match.group(1), re.I).search(text, match.end())
            position = len(text) if close is None else close.end()
            continue
        balance = 0
        k = match.start()
        end = None
        while k < len(text):
            ch = text[k]
            if ch == "{":
                balance += 1
            elif ch == "}":
                balance -= 1
                if balance == 0:
                    end = k + 1
                    break
            k += 1
        if end is None:
            position = match.start() + 2
            continue
        yield match.start(), end
        position = end


_EXPRESSION = re.compile(r"\{\{\s*#(?:if)?expr\s*:", re.I)
_TAG = re.compile(r"</?[A-Za-z][^<>]*>")


def protect_comparisons(text):
    out = []
    position = 0
    for match in _EXPRESSION.finditer(text):
        if match.start() < position:
            continue
        end = match.end()
        depth = 0
        while end < len(text):
            if text.startswith("{{", end):
                depth += 1
                end += 2
                continue
            if text.startswith("}}", end):
                if depth == 0:
                    break
                depth -= 1
                end += 2
                continue
            if text[end] == "|" and depth == 0:
                break
            end += 1
        out.append(text[position:match.end()])
        piece = text[match.end():end]
        pieces = []
        last = 0
        for tag in _TAG.finditer(piece):
            pieces.append(piece[last:tag.start()].replace("<", LESS).replace(">", GREATER))
            pieces.append(tag.group(0))
            last = tag.end()
        pieces.append(piece[last:].replace("<", LESS).replace(">", GREATER))
        out.append("".join(pieces))
        position = end
    out.append(text[position:])
    return "".join(out)


# ---------------------------------------------------------------- #time


#!/usr/bin/python3
"""Tests of the MediaWiki import of the export builder: small dumps written here, built
with the builder's own command line, read back by the export reader of the builder's
tests, which checks every file against the reader's rules."""

import bz2
import gzip
import io
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
from xml.sax.saxutils import escape

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import build_export  # noqa: E402
import import_mediawiki  # noqa: E402
from test_build_export import Export, body_runs  # noqa: E402

PYTHON = "/usr/bin/python3"
BUILDER = os.path.join(HERE, "build_export.py")


def dump_xml(pages, version="0.10", case="first-letter", lang="en",
             base="https://retro.example.org/wiki/Main_Page", template_namespace=None):
    """A MediaWiki dump; pages: (title, text) or (title, text, options); the template
    namespace may be given its name in the wiki's language."""
    out = ['<mediawiki xmlns="http://www.mediawiki.org/xml/export-%s/" version="%s" '
           'xml:lang="%s">' % (version, version, lang),
           "<siteinfo><sitename>Retro Wiki</sitename><base>%s</base><case>%s</case>"
           '<namespaces><namespace key="0" case="%s" /><namespace key="1">Talk</namespace>'
           '<namespace key="6">File</namespace><namespace key="14">Category</namespace>%s'
           "</namespaces></siteinfo>" % (base, case, case, '<namespace key="10">%s</namespace>'
                                         % escape(template_namespace)
                                         if template_namespace else "")]
    for number, page in enumerate(pages, 1):
        title, text = page[0], page[1]
        options = page[2] if len(page) > 2 else {}
        revisions = options.get("revisions", [(options.get("time", "2024-03-04T05:06:07Z"),
                                               text)])
        out.append("<page><title>%s</title><ns>%d</ns><id>%d</id>" % (
            escape(title), options.get("ns", 0), number))
        if "redirect" in options:
            out.append('<redirect title="%s" />' % escape(options["redirect"]))
        for k, (stamp, body) in enumerate(revisions):
            out.append("<revision><id>%d</id><timestamp>%s</timestamp><model>wikitext</model>"
                       '<format>text/x-wiki</format><text xml:space="preserve">%s</text>'
                       "</revision>" % (number * 100 + k, stamp, escape(body)))
        out.append("</page>")
    out.append("</mediawiki>")
    return "\n".join(out).encode("utf-8")


def run_builder(*arguments, env=None):
    done = subprocess.run([PYTHON, BUILDER] + [str(a) for a in arguments],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300, env=env)
    return done.returncode, done.stdout.decode("utf-8"), done.stderr.decode("utf-8")


def shown(export, code, line):
    """A body line as text: {s:...} for a style, [target|...] for a link (a page link by
    its route)."""
    routes = {"#%d" % entry[0]: entry[5] for entry in export.index[code]}
    return line_text(line, routes)


def line_text(line, routes, targets=None):
    out = []
    for text, style, link in body_runs(line):
        if link:
            text = "[%s|%s]" % (routes.get(targets[link], targets[link]) if targets else link,
                                text)
        if style != "0":
            text = "{%s:%s}" % (style, text)
        out.append(text)
    return "".join(out)


def page_lines(export, code, route):
    header, body = export.page(code, route)
    targets = {}
    for line in header:
        if line.startswith(b"L="):
            number, target = line[2:].decode("utf-8").split(" ", 1)
            targets[int(number)] = target
    routes = {"#%d" % entry[0]: entry[5] for entry in export.index[code]}
    return [line_text(line, routes, targets) for line in body]


class ImportCase(unittest.TestCase):
    maxDiff = None

    def setUp(self):
        self.temp = tempfile.mkdtemp(prefix="quarvel-import-")
        self.addCleanup(shutil.rmtree, self.temp, True)

    def write(self, name, data):
        path = os.path.join(self.temp, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as handle:
            handle.write(data)
        return path

    def build_ok(self, *arguments):
        code, out, err = run_builder(*arguments)
        self.assertEqual(code, 0, err)
        return out, err


RULE = "{t:" + "\u2500" * 78 + "}"

# (title, wikitext, expected body lines)
CONSTRUCTS = [
    ("Styles", "'''Bold''' and ''italic'', <code>x = 1</code>, <b>b</b>, <mark>m</mark>.",
     ["{b:Bold} and {i:italic}, {c:x = 1}, {b:b}, {h:m}."]),
    ("Headings", "Intro\n== Two ==\nText\n=== Three ===\n==== Four ====\n===== Five =====",
     ["Intro", "", "{1:Two}", "", "Text", "", "{2:Three}", "", "{3:Four}", "", "{3:Five}"]),
    ("Lists", "* a\n** b\n* c\n# one\n# two\n#* sub\n# three\n\n# again",
     ["\u2022 a", "  \u2022 b", "\u2022 c", "1. one", "2. two", "  \u2022 sub", "3. three", "",
      "1. again"]),
    ("Numbering", "# a\n#* b\n# c\n#: - more of c\n# d\n* x\n# new",
     ["1. a", "  \u2022 b", "2. c", "   - more of c", "3. d", "\u2022 x", "1. new"]),
    ("Definitions", "; Term : Its meaning\n: More of it\n:: Deeper",
     ["{b:Term}", "    Its meaning", "    More of it", "        Deeper"]),
    ("Preformatted", "Text\n code  here\n more\n<pre>a &lt; b\n  c</pre>\n"
     "<syntaxhighlight lang=\"c\">if (a &lt; b) {}</syntaxhighlight>",
     ["Text", "", "{p: code  here}", "{p: more}", "", "{p: a < b}", "{p:   c}", "",
      "{p: if (a &lt; b) {}}"]),
    ("Table", "{| class=\"wikitable\"\n! Name !! Year\n|-\n| IBM PC || 1981\n|-\n"
     "| colspan=\"2\" | Both\n|}",
     ["{t:\u250c\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u252c\u2500\u2500\u2500"
      "\u2500\u2500\u2500\u2510}",
      "{t:\u2502} {b:Name}   {t:\u2502} {b:Year} {t:\u2502}",
      "{t:\u251c\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u253c\u2500\u2500\u2500"
      "\u2500\u2500\u2500\u2524}",
      "{t:\u2502} IBM PC {t:\u2502} 1981 {t:\u2502}",
      "{t:\u2502} Both   {t:\u2502}      {t:\u2502}",
      "{t:\u2514\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2534\u2500\u2500\u2500"
      "\u2500\u2500\u2500\u2518}"]),
    ("Links", "[[Target page|the target]], [[target_page]], [[Target page#History|part]], "
     "[[Old name]], [[Missing page]], [[:Category:Machines|machines]], "
     "[[wikipedia:Foo|elsewhere]], [[Talk:Target page|talk]].",
     ["[/Target_page|the target], [/Target_page|target_page], [/Target_page|part], "
      "[/Target_page|Old name], Missing page, machines, elsewhere,", "talk."]),
    ("Dropped", "A {{Unknown thing|x}}b<!-- a comment --> c __NOTOC__ "
     "[[File:Pic.png|thumb|A caption]][[Category:Machines]]\n[[de:Zielseite]]",
     ["A b c"]),
    ("Web links", "[https://example.org/a?b=1 A site], https://example.org/bare. "
     "[https://example.org/x] [//example.org/p proto]",
     ["[https://example.org/a?b=1|A site], [https://example.org/bare|https://example.org/bare]."
      " [https://example.org/x|https://example.org/x] [https://example.org/p|proto]"]),
    ("Entities", "&eacute;t&eacute; &amp; &lt;tag&gt; &#8211; &copy;",
     ["\u00e9t\u00e9 & <tag> \u2013 \u00a9"]),
    ("Notes", "One.<ref>First note.</ref> Two.<ref name=\"x\">Second [[Target page]].</ref> "
     "Three.<ref name=\"x\"/>",
     ["One.[1] Two.[2] Three.[2]", "", RULE, "", "\u2022 [1] First note.",
      "\u2022 [2] Second [/Target_page|Target page]."]),
    ("Citations", "Fact.<ref>{{cite web |url=https://example.org/a |title=The ''Archive'' |"
     "website=Example |date=2001}}</ref> {{Cite book|last=Smith|title=Book}}",
     ["Fact.[1] Book, Smith", "", RULE, "", "\u2022 [1] [https://example.org/a|The ]"
      "{i:[https://example.org/a|Archive]}, Example, 2001"]),
    ("Notes in place", "Text.<ref>Note.</ref>\n== References ==\n{{Reflist}}\n== After ==",
     ["Text.[1]", "", "{1:References}", "", "\u2022 [1] Note.", "", "{1:After}"]),
    ("Trail", "[[Target page]]s and [[Target page|target]]ed",
     ["[/Target_page|Target pages] and [/Target_page|targeted]"]),
    ("Markup signs", "a ** b __ c == d [[ e {x: f} \\ g | `h`\n- not a list\n|x",
     ["a ** b __ c == d [[ e {x: f} \\ g | `h` - not a list |x"]),
    ("Breaks", "one<br>two<br />three\n\nfour",
     ["one", "two", "three", "", "four"]),
    ("Quote", "Before\n<blockquote>Quoted '''words'''\n\nSecond</blockquote>\nAfter",
     ["Before", "", "{q:  Quoted }{b:words}", "", "{q:  Second}", "", "After"]),
    ("Html lists", "<ul><li>one</li><li>two<ol><li>sub</li></ol></li></ul>\n"
     "<dl><dt>T</dt><dd>D</dd></dl>",
     ["\u2022 one", "\u2022 two", "  1. sub", "{b:T}", "    D"]),
    ("Html table", "<table><tr><th>A</th><th>B</th></tr><tr><td>1</td><td>2</td></tr></table>",
     ["{t:\u250c\u2500\u2500\u2500\u252c\u2500\u2500\u2500\u2510}",
      "{t:\u2502} {b:A} {t:\u2502} {b:B} {t:\u2502}",
      "{t:\u251c\u2500\u2500\u2500\u253c\u2500\u2500\u2500\u2524}",
      "{t:\u2502} 1 {t:\u2502} 2 {t:\u2502}",
      "{t:\u2514\u2500\u2500\u2500\u2534\u2500\u2500\u2500\u2518}"]),
    ("Raw text", "<nowiki>'''not bold''' [[no link]]</nowiki> <math>x^2</math> a<div>block</div>b",
     ["'''not bold''' [[no link]] {c:x^2} a", "", "block", "", "b"]),
    ("Poem", "<poem>\nline one\nline two\n</poem>", ["line one", "line two"]),
    ("Spans", "{|\n|+ The caption\n|-\n| rowspan=2 | A || B\n|-\n| C\n|}",
     ["{b:The caption}", "",
      "{t:\u250c\u2500\u2500\u2500\u252c\u2500\u2500\u2500\u2510}",
      "{t:\u2502} A {t:\u2502} B {t:\u2502}", "{t:\u2502}   {t:\u2502} C {t:\u2502}",
      "{t:\u2514\u2500\u2500\u2500\u2534\u2500\u2500\u2500\u2518}"]),
]


class BuiltDump:
    """One dump of constructs (title, wikitext, expected body lines or None) and other
    pages, built once for the tests of a class."""

    constructs = []
    other_pages = []
    dump_options = {}

    @classmethod
    def setUpClass(cls):
        cls.temp_class = tempfile.mkdtemp(prefix="quarvel-mediawiki-")
        pages = [(title, text) for title, text, _ in cls.constructs] + cls.other_pages
        cls.dump = os.path.join(cls.temp_class, "dump.xml")
        with open(cls.dump, "wb") as handle:
            handle.write(dump_xml(pages, **cls.dump_options))
        cls.output = os.path.join(cls.temp_class, "export")
        cls.result = run_builder("--mediawiki", cls.dump, cls.output)
        cls.export = Export(cls.output) if cls.result[0] == 0 else None

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.temp_class, True)

    def test_constructs(self):
        self.assertEqual(self.result[0], 0, self.result[2])
        for title, _, expected in self.constructs:
            if expected is None:
                continue
            with self.subTest(title):
                route = "/" + title.replace(" ", "_")
                self.assertEqual(page_lines(self.export, "EN", route), expected)


class ConstructTest(BuiltDump, ImportCase):
    constructs = CONSTRUCTS
    other_pages = [("Target page", "The target."),
                   ("Old name", "#REDIRECT [[Target page]]", {"redirect": "Target page"}),
                   ("Talk:Target page", "Talk.", {"ns": 1})]

    def test_pages_routes_dates_and_addresses(self):
        entries = {entry[5]: entry for entry in self.export.index["EN"]}
        # A redirect is a contents line of its own that opens its target: no page of its own.
        number = entries["/Target_page"][0]
        self.assertEqual(entries["/Old_name"][:3], (number, number, 0))
        self.assertEqual(entries["/Old_name"][6], "Old name \u2192 Target page")
        self.assertNotIn("/Talk:Target_page", entries)
        self.assertEqual(len(entries), len(CONSTRUCTS) + 2)
        self.assertEqual(len(self.export.listed["EN"]), len(CONSTRUCTS) + 2)    # and the index
        self.assertEqual(entries["/Target_page"][6], "Target page")
        self.assertEqual(entries["/Target_page"][3], 1709528767)     # 2024-03-04 05:06:07
        header, _ = self.export.page("EN", "/Target_page")
        self.assertIn(b"URL=https://retro.example.org/wiki/Target_page", header)

    def test_missing_page_is_reported(self):
        # One line for all links to pages that the dump lacks.
        self.assertRegex(self.result[2], r"dump\.xml: warning: 1 link to 1 page that the dump "
                                         r"lacks, kept as text; the most linked: Missing page "
                                         r"\(1\)\n")
        self.assertNotRegex(self.result[2], r"(Target page|Old name|Talk)")


# Templates: (title, wikitext, expected body lines); the dump carries TEMPLATE_PAGES.
TEMPLATE_PAGES = [
    ("Template:Event", "<includeonly>'''Date:''' {{{date|unknown}}}<br>'''Place:''' "
     "{{{place}}}</includeonly><noinclude>How to use it.</noinclude>"),
    ("Template:Cn", "#REDIRECT [[Template:Citation needed]]"),
    ("Template:Citation needed", "<sup>[''citation needed'']</sup>"),
    ("Template:Convert", "{{#invoke:Convert|convert}}"),
    ("Template:Twice", "{{{1}}}{{{1}}}{{Twice|{{{1}}}}}"),
]
TEMPLATE_CONSTRUCTS = [
    ("Expanded", "{{Event|date=2024-12-01|place=[[Target page|the hall]]}}\nA show.",
     # The line after the template goes on with its text, as on the wiki.
     ["{b:Date:} 2024-12-01", "{b:Place:} [/Target_page|the hall] A show."]),
    ("Units", "About {{convert|7|-|10|kg|lb}}, or {{cvt|15|kg}} at most.",
     ["About 7\u201310 kg (15\u201322 lb), or 15 kg (33 lb) at most."]),
    ("Languages", "{{nihongo|'''Aikido'''|\u5408\u6c17\u9053|aikid\u014d}} is "
     "{{lang|fr|vraiment}} art; {{transl|ja|bud\u014d}}.",
     ["{b:Aikido} ({i:aikid\u014d}) is {i:vraiment} art; {i:bud\u014d}."]),
    ("Dashes", "a{{mdash}}b{{ndash}}c{{nbsp}}d {{nowrap|e f}}",
     ["a\u2014b\u2013c d e f"]),
    ("Maintenance", "It is common.{{citation needed|date=July 2014}} "
     "{{Use dmy dates|date=May 2020}}{{cn|date=May 2020}} Next.{{clarify}} "
     "{{Citation needed span|Kept words|date=May 2020}}.",
     ["It is common. Next. Kept words."]),
    ("Footnote templates", "{{efn|name=a|An aside.}} Text.{{efn|Another.}}\n{{notelist}}",
     ["[1] Text.[2]", "", "\u2022 [1] An aside.", "\u2022 [2] Another."]),
    ("Pronunciation", "'''Aardwolf''' ({{IPAc-en|\u02c8|\u0251\u02d0r|d|w|\u028a|l|f}}; "
     "''Proteles'') and the bat ({{IPA|/b\u0250t/}}).",
     ["{b:Aardwolf} ({i:Proteles}) and the bat."]),
    ("Quotation", "{{quote|To be, or not.|Shakespeare|''Hamlet''}}",
     ["{q:  To be, or not.}", "", "{q:  \u2014 Shakespeare, }{i:Hamlet}"]),
    ("Columns", "Current categories:\n{{Columns-list|colwidth=20em|\n* One\n* Two\n}}",
     ["Current categories:", "", "\u2022 One", "\u2022 Two"]),
    ("Short notes", "Fact.<ref>{{harvnb|Author|2001|p=5}}</ref> More.{{sfn|Smith|Jones|1999|"
     "pp=3\u20134}} Again.{{sfn|Smith|Jones|1999|pp=3\u20134}}",
     ["Fact.[1] More.[2] Again.[2]", "", RULE, "",
      "\u2022 [1] Author 2001, p. 5", "\u2022 [2] Smith & Jones 1999, pp. 3\u20134"]),
    ("Infobox", "Lead text.\n{{Infobox person|name=Ada|image=Ada.jpg|birth_place=[[Target "
     "page|London]]|spouse=}}",
     ["{b:Name: }Ada", "{b:Birth place: }[/Target_page|London]", "", "Lead text."]),
    ("First template", "{{Place|country=Spain|web=[https://example.org the site]}}\nText.",
     ["{b:Country: }Spain", "{b:Web: }[https://example.org|the site]", "", "Text."]),
    ("Cell breaks", "{|\n! Role !! Names\n|-\n| Art || Stephen Goosson<br>Ralph Hammeras\n|}",
     ["{t:\u250c\u2500\u2500\u2500\u2500\u2500\u2500\u252c" + "\u2500" * 17 + "\u2510}",
      "{t:\u2502} {b:Role} {t:\u2502} {b:Names}           {t:\u2502}",
      "{t:\u251c\u2500\u2500\u2500\u2500\u2500\u2500\u253c" + "\u2500" * 17 + "\u2524}",
      "{t:\u2502} Art  {t:\u2502} Stephen Goosson {t:\u2502}",
      "{t:\u2502}      {t:\u2502} Ralph Hammeras  {t:\u2502}",
      "{t:\u2514\u2500\u2500\u2500\u2500\u2500\u2500\u2534" + "\u2500" * 17 + "\u2518}"]),
    ("Nested tables", "{|\n| Left\n| \n{|\n| a || b\n|}\n|}",
     ["Left", "", "{t:\u250c\u2500\u2500\u2500\u252c\u2500\u2500\u2500\u2510}",
      "{t:\u2502} a {t:\u2502} b {t:\u2502}",
      "{t:\u2514\u2500\u2500\u2500\u2534\u2500\u2500\u2500\u2518}"]),
    ("Scripts", "20<sub>16</sub>, 10<sup>\u22127</sup>, the 1<sup>st</sup>, m{{sup|2}}",
     ["20_16, 10^\u22127, the 1st, m^2"]),
    ("Lua template", "Runs {{convert|2|mi|km}} far.", ["Runs 2 mi (3.2 km) far."]),
    ("Loop", "a {{Twice|x}} b", None),
]


class TemplateTest(BuiltDump, ImportCase):
    constructs = TEMPLATE_CONSTRUCTS
    other_pages = [(title, text, {"ns": 10}) for title, text in TEMPLATE_PAGES] + [
        ("Target page", "The target."),
        ("Unknown", "{{Animal facts}} {{Animal facts}} {{Other box}} [[Missing page]] "
         "[[Missing page]] [[Gone page]]")]

    def test_a_template_loop_ends_with_a_warning(self):
        self.assertEqual(page_lines(self.export, "EN", "/Loop"), ["a xx b"])
        self.assertIn("dump.xml[Loop]: warning: template loop: Template:Twice uses itself",
                      self.result[2])

    def test_template_pages_are_no_pages_and_summaries_count_the_rest(self):
        routes = {entry[5] for entry in self.export.index["EN"]}
        self.assertFalse([route for route in routes if route.startswith("/Template")])
        warnings = [line for line in self.result[2].splitlines() if ": warning: " in line]
        self.assertIn("%s: warning: 3 links to 2 pages that the dump lacks, kept as text; the "
                      "most linked: Missing page (2), Gone page (1)" % self.dump, warnings)
        self.assertIn("%s: warning: 3 uses of 2 templates that the dump lacks, left out; the "
                      "most used: Animal facts (2), Other box (1)" % self.dump, warnings)
        self.assertEqual(len(warnings), 3, warnings)


# A Vietnamese wiki: its template pages in its own namespace, "Bản mẫu", some of them
# redirects to the English names; (title, wikitext, expected body lines).
VIETNAMESE_TEMPLATES = [
    ("Bản mẫu:Nguồn", "#REDIRECT [[Bản mẫu:Reflist]]"),
    ("Bản mẫu:Sách", "#REDIRECT [[Template:Cite book]]"),
    ("Bản mẫu:Bài", "#đổi [[Bản mẫu:Main]]"),
    ("Bản mẫu:Hộp tỉnh", "#REDIRECT [[Bản mẫu:Infobox settlement]]"),
    ("Bản mẫu:Chú thích web", "{{#invoke:Citation/CS1|citation|CitationClass=web}}"),
    ("Bản mẫu:Lời chào", "Xin chào {{{1|bạn}}}!"),
]
VIETNAMESE_CONSTRUCTS = [
    ("Web citation", "Sự kiện.<ref>{{Chú thích web|url=https://example.org/vi|title=Tiếng "
     "Việt|website=Báo Mới|date=2020}}</ref>",
     ["Sự kiện.[1]", "", RULE, "", "\u2022 [1] [https://example.org/vi|Tiếng Việt], "
      "Báo Mới, 2020"]),
    ("Book citation", "Sách.<ref>{{Chú thích sách|last=Nguyễn|title=Lịch sử|year=1999}}</ref>",
     ["Sách.[1]", "", RULE, "", "\u2022 [1] Lịch sử, Nguyễn, 1999"]),
    ("News citation", "Báo.<ref>{{chú_thích báo|title=Tin|work=Tuổi Trẻ}}</ref>",
     ["Báo.[1]", "", RULE, "", "\u2022 [1] Tin, Tuổi Trẻ"]),
    ("Citation by redirect", "Cũ.<ref>{{Sách|title=Truyện Kiều|last=Nguyễn Du}}</ref>",
     ["Cũ.[1]", "", RULE, "", "\u2022 [1] Truyện Kiều, Nguyễn Du"]),
    ("Citation by shape", "Lạ.<ref>{{Nguồn lạ|title=Từ điển|isbn=978-604|"
     "publisher=NXB Trẻ|năm=2005}}</ref>",
     ["Lạ.[1]", "", RULE, "", "\u2022 [1] Từ điển, NXB Trẻ, 2005"]),
    ("Fields of other languages", "Một.<ref>{{Nguồn Pháp|titre=Le Livre|auteur=Dupont|"
     "éditeur=Gallimard|année=1950}}</ref> Hai.<ref>{{Nguồn Đức|Titel=Das Buch|Autor=Müller|"
     "Verlag=Beck|Jahr=1990}}</ref> Ba.<ref>{{Nguồn Nga|заглавие=Книга|автор=Иванов|"
     "издательство=Наука|год=1975}}</ref>",
     ["Một.[1] Hai.[2] Ba.[3]", "", RULE, "", "\u2022 [1] Le Livre, Dupont, Gallimard, 1950",
      "\u2022 [2] Das Buch, Müller, Beck, 1990",
      "\u2022 [3] Книга, Иванов, Наука, 1975"]),
    ("Reference list", "Văn.<ref>Ghi chú.</ref>\n== Tham khảo ==\n{{Tham khảo}}\n== Sau ==",
     ["Văn.[1]", "", "{1:Tham khảo}", "", "\u2022 [1] Ghi chú.", "", "{1:Sau}"]),
    ("Reference list by redirect", "Văn.<ref>Ghi chú.</ref>\n{{Nguồn}}\n== Sau ==",
     ["Văn.[1]", "", "\u2022 [1] Ghi chú.", "", "{1:Sau}"]),
    ("Main article", "{{Chính|Trang đích}}\nChữ.",
     ["{i:Main article: }{i:[/Trang_dich|Trang đích]}", "", "Chữ."]),
    ("Main article by redirect", "{{Bài|Trang đích}}\nChữ.",
     ["{i:Main article: }{i:[/Trang_dich|Trang đích]}", "", "Chữ."]),
    ("Infobox after a notice", "{{Cần biên tập|date=Tháng 2/2023}}\n{{Thông tin ngôn ngữ|"
     "tên=Tiếng Việt|vùng=Đông Nam Á}}\nNội dung.",
     ["{b:Tên: }Tiếng Việt", "{b:Vùng: }Đông Nam Á", "", "Nội dung."]),
    ("Infobox by redirect", "Đầu.\n{{Biểu tượng|x}}{{Hộp tỉnh|tên=Huế}}",
     ["{b:Tên: }Huế", "", "Đầu."]),
    ("Fields at the top", "{{Biểu tượng|x}}{{Hộp lạ|a=1|b=2|c=3}}\nChữ.",
     ["{b:A: }1", "{b:B: }2", "{b:C: }3", "", "Chữ."]),
    ("Two fields after a template", "{{Biểu tượng|x}}{{Hộp lạ|a=1|b=2}}\nChữ.", ["Chữ."]),
    ("Notice alone", "{{Cần nguồn|date=2023|reason=thiếu}}\nChữ.", ["Chữ."]),
    ("Expanded", "{{Lời chào|Nam}} {{Bản mẫu:Lời chào}} {{bản_mẫu:lời chào|Lan}}",
     ["Xin chào Nam! Xin chào bạn! Xin chào Lan!"]),
    ("Named with the namespace", "Văn.<ref>Ghi chú.</ref>\n{{Bản mẫu:Tham khảo}}\nSau.",
     ["Văn.[1]", "", "\u2022 [1] Ghi chú.", "", "Sau."]),
    ("Known notices", "{{Về|Huế|Huế (định hướng)}}Chữ.{{Cần chú thích}}\n{{Sơ khai}}",
     ["Chữ."]),
    ("Empty notes", "A.<ref>{{Không rõ}}</ref> B.<ref name=\"n\"/> C.<ref>Có.</ref>",
     ["A.[1] B.[2] C.[3]", "", RULE, "", "\u2022 [1] {i:(no text)}",
      "\u2022 [2] {i:(no text)}", "\u2022 [3] Có."]),
]


class OtherLanguageTest(BuiltDump, ImportCase):
    constructs = VIETNAMESE_CONSTRUCTS
    other_pages = [(title, text, {"ns": 10}) for title, text in VIETNAMESE_TEMPLATES] + [
        ("Trang đích", "Đích."), ("Một ghi chú trống", "Chữ.<ref></ref>"),
        ("Tên cũ", "#ĐỔI [[Trang đích]]")]
    dump_options = {"lang": "vi", "template_namespace": "Bản mẫu"}

    def test_template_pages_of_the_wikis_own_namespace_are_no_pages(self):
        entries = {entry[5]: entry for entry in self.export.index["EN"]}
        self.assertEqual(len(entries), len(VIETNAMESE_CONSTRUCTS) + 3, sorted(entries))
        # A redirect in the wiki's own word is a line of the contents, not a page.
        self.assertEqual(entries["/Ten_cu"][6], "Tên cũ \u2192 Trang đích")
        self.assertEqual(entries["/Ten_cu"][0], entries["/Trang_dich"][0])

    def test_templates_left_out_are_counted_by_the_names_the_pages_use(self):
        # The wiki's own names for what the converter knows are not among them.
        self.assertIn("%s: warning: 7 uses of 5 templates that the dump lacks, left out; the "
                      "most used: Biểu tượng (3), Cần biên tập (1), Cần nguồn (1), Hộp lạ (1), "
                      "Không rõ (1)\n" % self.dump, self.result[2])

    def test_one_warning_names_the_empty_notes(self):
        warnings = [line for line in self.result[2].splitlines()
                    if "without text" in line]
        self.assertEqual(warnings, [
            "%s: warning: 3 notes of 2 pages left without text (a <ref> empty, named and "
            "never given, or made of templates that the dump lacks), shown as \"(no text)\"; "
            "the pages with most: Empty notes (2), Một ghi chú trống (1)" % self.dump])


class RedirectWordTest(unittest.TestCase):
    def test_redirect_words(self):
        cases = [("#REDIRECT [[Target]]", "Target"), ("  #redirect: [[Target#Part|x]]",
                                                      "Target#Part"),
                 ("#đổi [[Trang đích]]", "Trang đích"), ("#ĐỔI[[Trang]]", "Trang"),
                 ("#WEITERLEITUNG [[Ziel]]", "Ziel"), ("#REDIRECTION [[Cible]]", "Cible"),
                 ("#REDIRECCIÓN [[Destino]]", "Destino"), ("#перенаправление [[Цель]]", "Цель"),
                 ("#PATRZ [[Cel]]", "Cel"), ("#転送 [[目標]]", "目標"),
                 ("#REDIRECT Target", ""), ("Text #REDIRECT [[Target]]", ""),
                 ("#REDIRECTS [[Target]]", ""), ("", "")]
        for text, expected in cases:
            with self.subTest(text):
                self.assertEqual(import_mediawiki.redirect_target(text), expected)


class DumpTest(ImportCase):
    def test_compressed_dumps_and_schema_versions_give_the_same_export(self):
        pages = [("Main Page", "Hello [[Other]]."), ("Other", "Back to [[main Page]].")]
        exports = []
        for name, version, pack in (("plain.xml", "0.10", lambda d: d),
                                    ("dump.xml.bz2", "0.8", bz2.compress),
                                    ("dump.xml.gz", "0.11", gzip.compress),
                                    ("dump-no-suffix", "0.9", bz2.compress)):
            with self.subTest(name):
                path = self.write(name, pack(dump_xml(pages, version=version)))
                output = os.path.join(self.temp, name + "-out")
                _, err = self.build_ok("--mediawiki", path, output)
                self.assertNotIn("warning", err)
                with open(os.path.join(output, "EN", "P0000001.TXT"), "rb") as handle:
                    exports.append(handle.read())
                self.assertEqual(Export(output).index["EN"][0][5], "/Main_Page")
        self.assertEqual(len(set(exports)), 1)

    def test_latest_revision_and_first_letter_case(self):
        pages = [("Main Page", "x", {"revisions": [("2024-05-01T00:00:00Z", "Newest [[other]]."),
                                                   ("2020-01-01T00:00:00Z", "Older.")]}),
                 ("Other", "y"),
                 # The same page again, from an older export: it does not count.
                 ("Main Page", "Oldest.", {"time": "2019-01-01T00:00:00Z"})]
        output = os.path.join(self.temp, "out")
        self.build_ok("--mediawiki", self.write("d.xml", dump_xml(pages)), output)
        export = Export(output)
        self.assertEqual(page_lines(export, "EN", "/Main_Page"), ["Newest [/Other|other]."])
        self.assertEqual(export.entry("EN", "/Main_Page")[3], 1714521600)
        # On a case-sensitive site "other" is another page, which does not exist.
        output = os.path.join(self.temp, "out-cs")
        _, err = self.build_ok("--mediawiki", self.write("cs.xml", dump_xml(
            pages, case="case-sensitive")), output)
        self.assertEqual(page_lines(Export(output), "EN", "/Main_Page"), ["Newest other."])
        self.assertIn("the most linked: other (1)", err)

    def test_contents_by_title_as_the_search_folds_it_with_redirects_as_lines(self):
        pages = [(title, "x") for title in ("Zebra", "ASCII", "A", "A Modest Proposal",
                                            "\u00c4pfel", "apple pie", "Analysis of variance")]
        pages += [("ANOVA", "#REDIRECT [[Analysis of variance]]",
                   {"redirect": "Analysis of variance"}),
                  ("Analysis Of Variance", "#REDIRECT [[Analysis of variance]]",
                   {"redirect": "Analysis of variance"}),
                  ("Nowhere", "#REDIRECT [[Missing]]", {"redirect": "Missing"})]
        output = os.path.join(self.temp, "out")
        self.build_ok("--mediawiki", self.write("d.xml", dump_xml(pages)), output)
        entries = Export(output).index["EN"]
        self.assertEqual([entry[6] for entry in entries],
                         ["A", "A Modest Proposal", "Analysis of variance",
                          "ANOVA \u2192 Analysis of variance", "\u00c4pfel", "apple pie",
                          "ASCII", "Zebra"],
                         "a redirect that differs only in case, or leads nowhere, is no line")
        anova = [entry for entry in entries if entry[5] == "/ANOVA"][0]
        target = [entry for entry in entries if entry[5] == "/Analysis_of_variance"][0]
        self.assertEqual(anova[:4], (target[0], target[0], 0, target[3]))

    def test_redirects_fill_the_contents_only_up_to_the_readers_limit(self):
        pages = [("Page %03d" % k, "x") for k in range(598)]
        pages += [("Other %d" % k, "#REDIRECT [[Page 001]]", {"redirect": "Page 001"})
                  for k in range(5)]
        output = os.path.join(self.temp, "out")
        _, err = self.build_ok("--mediawiki", self.write("d.xml", dump_xml(pages)), output)
        entries = Export(output).index["EN"]
        self.assertEqual(len(entries), 600)
        self.assertEqual([entry[5] for entry in entries if entry[0] == entry[1]],
                         ["/Other_0", "/Other_1"])
        self.assertIn("3 of 5 other names of pages (redirects) are left out of the contents",
                      err)

    def test_the_sites_name_and_the_generation_that_only_grows(self):
        dump = self.write("d.xml", dump_xml([("Main Page", "x")]))
        output = os.path.join(self.temp, "out")
        cases = [
            # (options, the generation, the NAME line)
            ((), 1, b"NAME=Retro Wiki"),
            (("--name", "Club"), 2, b"NAME=Club"),
            (("--no-record",), 3, b"NAME=Retro Wiki"),
            # The record says #2 for these pages, but #3 is out: the next must be #4.
            (("--name", "Club"), 4, b"NAME=Club"),
            (("--name", "Club"), 4, b"NAME=Club"),
        ]
        for options, generation, name in cases:
            with self.subTest(options=options, generation=generation):
                self.build_ok("--mediawiki", dump, output, *options)
                export = Export(output)
                self.assertEqual(export.generation, generation)
                with open(os.path.join(output, "WIKI.INI"), "rb") as handle:
                    self.assertIn(name + b"\n", handle.read())

    def test_messages_name_the_line_of_the_pages_own_text(self):
        pages = [("Template:Facts", "a\n\nb\n\nc\n\nd", {"ns": 10}),
                 ("P", "{{Facts}}\nText.\n{|\n| %s || %s\n|}" % ("x" * 50, "y" * 50))]
        _, err = self.build_ok("--mediawiki", self.write("d.xml", dump_xml(pages)),
                               os.path.join(self.temp, "out"))
        self.assertIn("d.xml[P]:3: warning: a table wider than the screen", err)

    def test_web_address_and_language_of_the_dump(self):
        dump = self.write("hu.xml", dump_xml([("Tó (víz)", "x")], lang="hu"))
        output = os.path.join(self.temp, "out")
        _, err = self.build_ok("--mediawiki", dump, output, "--web",
                               "https://mirror.example.org/{lang}{route}")
        self.assertIn("warning: the dump's language is hu and the export's is EN: give "
                      "--language to choose", err)
        header, _ = Export(output).page("EN", "/To_viz")
        self.assertIn(b"URL=https://mirror.example.org/en/T%C3%B3_(v%C3%ADz)", header)
        output = os.path.join(self.temp, "out-hu")
        _, err = self.build_ok("--mediawiki", dump, output, "--language", "EN")
        self.assertNotIn("language", err)
        header, _ = Export(output).page("EN", "/To_viz")
        self.assertIn(b"URL=https://retro.example.org/wiki/T%C3%B3_(v%C3%ADz)", header)

    def test_titles_routes_and_limits(self):
        long_title = "Ő" * 45
        wide = "x" * 100
        many_rows = "\n".join("* item %d" % k for k in range(6100))
        wide_table = "{|\n! A !! B\n|-\n| %s || %s\n|}" % ("a" * 50, "b" * 50)
        pages = [("Zürich (city)", "Lake."), ("Zurich city", "Also."), ("Straße/Teil", "Part."),
                 (long_title, "Long title."), ("Code", "<pre>%s</pre>" % wide),
                 ("Long", many_rows), ("Wide", wide_table), ("Snow", "Snow \u2603."),
                 ("Links", "[[Zürich (city)]] [[Zurich city]] [[%s]]" % long_title)]
        output = os.path.join(self.temp, "out")
        _, err = self.build_ok("--mediawiki", self.write("d.xml", dump_xml(pages)), output)
        export = Export(output)
        routes = {entry[6]: entry[5] for entry in export.index["EN"]}
        self.assertEqual(routes["Zurich city"], "/Zurich_city")
        self.assertRegex(routes["Zürich (city)"], r"^/Zurich_city~[0-9a-f]{6}$")
        self.assertEqual(routes["Straße/Teil"], "/Strasse/Teil")
        cut = "Ő" * 39
        self.assertEqual(routes[cut], "/" + "O" * 45)
        self.assertRegex(err, r"\[Ő+\]: warning: the title is 90 bytes of UTF-8 and the reader "
                              r"keeps 79")
        self.assertEqual(page_lines(export, "EN", routes["Code"]),
                         ["{p: %s}" % ("x" * 78), "{p: %s}" % ("x" * 22)])
        self.assertIn("[Code]: warning: 1 preformatted line wider than the screen", err)
        header, body = export.page("EN", routes["Long"])
        self.assertEqual(len(body), 6100)
        self.assertRegex(err, r"\[Long\]:59\d\d: warning: the page has 6103 lines: the reader "
                              r"shows the first 6000")
        self.assertEqual(page_lines(export, "EN", routes["Wide"]), [
            RULE, "{b:A} {t:\u2502} {b:B}", "a" * 50 + " {t:\u2502}", "  " + "b" * 50, RULE])
        self.assertIn("[Wide]:1: warning: a table wider than the screen's 79 columns", err)
        self.assertIn("[Snow]: warning: 1 character that code pages 437 and 852 do not have "
                      "show as '?' on the reader: U+2603", err)
        self.assertEqual(page_lines(export, "EN", routes["Links"]), [
            "[%s|Zürich (city)] [/Zurich_city|Zurich city] [%s|%s]"
            % (routes["Zürich (city)"], routes[cut], long_title)])

    def test_line_that_codes_would_make_too_long(self):
        dense = "".join("[https://example.org/%d \u20ac]" % k for k in range(70))
        pages = [("Dense", "Before.\n\n" + dense + "\n\nAfter [https://example.org/x link].")]
        output = os.path.join(self.temp, "out")
        _, err = self.build_ok("--mediawiki", self.write("d.xml", dump_xml(pages)), output)
        self.assertEqual(page_lines(Export(output), "EN", "/Dense"), [
            "Before.", "", "\u20ac" * 70, "", "After [https://example.org/x|link]."])
        self.assertIn("[Dense]:3: warning: its styles and links would make a page line longer "
                      "than the reader's 399 bytes: they are left out there", err)

    def test_broken_input_writes_nothing(self):
        whole = dump_xml([("Main Page", "Text " * 2000)])
        cases = [
            ("not a dump", b"<rss><channel/></rss>", r"no MediaWiki dump: its XML starts with "
                                                     r"<rss>"),
            ("cut short", whole[:len(whole) // 2], r"not whole or not well-formed XML"),
            ("cut short bzip2", bz2.compress(whole)[:200], r"cannot read the dump"),
            ("no pages", dump_xml([("Talk:X", "t", {"ns": 1})]), r"no page in the main "
                                                                  r"namespace"),
            ("7z", b"7z\xbc\xaf\x27\x1c rest", r"7z archive: unpack it first"),
        ]
        for name, data, message in cases:
            with self.subTest(name):
                output = os.path.join(self.temp, name.replace(" ", "-") + "-out")
                code, _, err = run_builder("--mediawiki", self.write(name, data), output)
                self.assertEqual(code, 1, err)
                self.assertRegex(err, message)
                self.assertIn("nothing was written", err)
                self.assertFalse(os.path.exists(output))

    def test_command_line(self):
        path = self.write("d.xml", dump_xml([("Main Page", "x")]))
        cases = [
            (["--mediawiki", path], r"give the export folder, or --check"),
            (["--mediawiki", path, "a", "b"], r"give one export folder after the dump"),
            (["--mediawiki", path, "--markdown", self.temp, "o"], r"not both"),
            (["--mediawiki", path, "o", "--language", "ENGL"], r"--language takes a language "
                                                              r"code of 1 to 3 letters"),
            (["--mediawiki", path, "o", "--web", "https://x.org/"], r"--web needs \{route\}"),
            (["--mediawiki", os.path.join(self.temp, "none.xml"), "o"], r"is not a file"),
            ([self.temp, "o", "--language", "HU"], r"--language and --web go with"),
        ]
        for arguments, message in cases:
            with self.subTest(" ".join(arguments[2:])):
                code, _, err = run_builder(*arguments)
                self.assertEqual(code, 2, err)
                self.assertRegex(err, message)

    def test_missing_library_is_named(self):
        blocker = os.path.join(self.temp, "blocker")
        os.makedirs(blocker)
        for module in ("mwparserfromhell", "markdown_it"):
            with open(os.path.join(blocker, module + ".py"), "w") as handle:
                handle.write("raise ImportError('blocked for the test')\n")
        env = dict(os.environ, PYTHONPATH=blocker)
        dump = self.write("d.xml", dump_xml([("Main Page", "x")]))
        folder = os.path.join(self.temp, "md")
        self.write("md/Home.md", b"# Home\n")
        cases = [
            (["--mediawiki", dump], "reading MediaWiki dumps needs the Python module "
                                    "mwparserfromhell, which is not installed: install the "
                                    "Debian package python3-mwparserfromhell"),
            (["--markdown", folder], "reading Markdown wikis needs the Python module "
                                     "markdown_it, which is not installed: install the Debian "
                                     "package python3-markdown-it"),
        ]
        for arguments, message in cases:
            with self.subTest(arguments[0]):
                output = os.path.join(self.temp, arguments[0][2:] + "-out")
                code, _, err = run_builder(*(arguments + [output]), env=env)
                self.assertEqual(code, 1, err)
                self.assertIn(message, err)
                self.assertFalse(os.path.exists(output))
        # The builder's own format needs neither.
        source = os.path.join(self.temp, "src")
        self.write("src/wiki.conf", b"languages = EN\n")
        self.write("src/EN/a.txt", b"title: A\nroute: /a\nupdated: 2024-01-01\n\nText.\n")
        code, _, err = run_builder(source, os.path.join(self.temp, "src-out"), "--no-record",
                                   env=env)
        self.assertEqual(code, 0, err)


class LanguagesTest(ImportCase):
    """One run per language into one export folder."""

    def test_languages_are_added_and_rebuilt(self):
        output = os.path.join(self.temp, "export")
        english = self.write("en.xml", dump_xml([("Main Page", "Hello [[Lake]]."),
                                                 ("Lake", "Water.")]))
        hungarian = self.write("hu.xml", dump_xml([("Kezdőlap", "Szia, [[Lake|tó]]."),
                                                   ("Lake", "Víz.")], lang="hu"))
        out, err = self.build_ok("--mediawiki", english, output)
        self.assertIn("export #1 (new)", out)
        first = Export(output)
        english_files = {name: first.listed["EN"][name] for name in first.listed["EN"]}

        out, err = self.build_ok("--mediawiki", hungarian, output, "--language", "hu")
        self.assertIn("export #2 (new)", out)
        self.assertIn("EN 2 pages, HU 2 pages", out)
        both = Export(output)
        self.assertEqual(both.languages, ["EN", "HU"])
        self.assertEqual(both.listed["EN"], english_files, "the EN pages changed")
        numbers = {code: {entry[5]: entry[0] for entry in both.index[code]}
                   for code in both.languages}
        self.assertEqual(numbers["HU"]["/Lake"], numbers["EN"]["/Lake"])
        self.assertNotIn(numbers["HU"]["/Kezdolap"], numbers["EN"].values())
        self.assertEqual(page_lines(both, "HU", "/Lake"), ["Víz."])

        # The same dump again changes nothing; a changed one makes a new generation.
        out, _ = self.build_ok("--mediawiki", hungarian, output, "--language", "HU")
        self.assertIn("export #2 (unchanged)", out)
        again = self.write("hu2.xml", dump_xml([("Kezdőlap", "Szia."), ("Lake", "Víz!")],
                                               lang="hu"))
        out, _ = self.build_ok("--mediawiki", again, output, "--language", "HU", "--check")
        self.assertIn("the export would be #3 (new)", out)
        self.assertEqual(page_lines(Export(output), "HU", "/Lake"), ["Víz."], "--check wrote")
        out, _ = self.build_ok("--mediawiki", again, output, "--language", "HU")
        self.assertIn("export #3 (new)", out)
        self.assertEqual(page_lines(Export(output), "HU", "/Lake"), ["Víz!"])

        # Numbers survive a lost record: they are read back from the indexes.
        before = {code: {entry[5]: entry[0] for entry in Export(output).index[code]}
                  for code in ("EN", "HU")}
        os.remove(os.path.join(output, "NUMBERS.TXT"))
        os.remove(os.path.join(output, "GENERATION.TXT"))
        extended = self.write("en2.xml", dump_xml([("Main Page", "Hello [[Lake]]."),
                                                   ("Lake", "Water."), ("Hill", "Up.")]))
        out, _ = self.build_ok("--mediawiki", extended, output)
        self.assertIn("export #4 (new)", out)
        after = {code: {entry[5]: entry[0] for entry in Export(output).index[code]}
                 for code in ("EN", "HU")}
        for code in before:
            for route, number in before[code].items():
                self.assertEqual(after[code][route], number)
        self.assertNotIn(after["EN"]["/Hill"], set(before["EN"].values()) |
                         set(before["HU"].values()))

    def test_no_record_and_forced_generation(self):
        output = os.path.join(self.temp, "export")
        dump = self.write("en.xml", dump_xml([("A", "x"), ("B", "y")]))
        out, _ = self.build_ok("--mediawiki", dump, output, "--no-record", "--generation", "9")
        self.assertIn("export #9 (as asked)", out)
        self.assertIn("(not recorded)", out)
        self.assertEqual(sorted(os.listdir(output)), ["EN", "WIKI.INI"])
        out, _ = self.build_ok("--mediawiki", dump, output)
        self.assertIn("export #10 (new)", out)
        self.assertEqual(sorted(os.listdir(output)), ["EN", "GENERATION.TXT", "NUMBERS.TXT",
                                                      "WIKI.INI"])
        out, _ = self.build_ok("--mediawiki", dump, output)
        self.assertIn("export #10 (unchanged)", out)

    def test_damaged_language_stops_the_build(self):
        output = os.path.join(self.temp, "export")
        self.build_ok("--mediawiki", self.write("en.xml", dump_xml([("A", "x")])), output)
        with open(os.path.join(output, "EN", "P0000001.TXT"), "ab") as handle:
            handle.write(b"more")
        code, _, err = run_builder("--mediawiki", self.write("hu.xml", dump_xml([("B", "y")])),
                                   output, "--language", "HU")
        self.assertEqual(code, 1)
        self.assertIn("the export's EN pages are damaged (P0000001.TXT is not the file "
                      "FILES.LST lists)", err)
        self.assertFalse(os.path.exists(os.path.join(output, "HU")))


class InProcessTest(ImportCase):
    def test_build_reports_through_the_given_streams(self):
        import import_mediawiki
        path = self.write("d.xml", dump_xml([("Main Page", "[[Nope]]")]))
        out, err = io.StringIO(), io.StringIO()
        status = build_export.build(path, None, check_only=True, record=False, out=out, err=err,
                                    importer=import_mediawiki.MediaWikiImporter(path))
        self.assertEqual(status, 0, err.getvalue())
        self.assertIn("the export would be #1 (new)", out.getvalue())
        self.assertIn("the most linked: Nope (1)", err.getvalue())


    def test_a_page_that_cannot_be_converted_is_named(self):
        import import_mediawiki
        path = self.write("d.xml", dump_xml([("Fine", "x"), ("Broken", "y")]))
        original = import_mediawiki.WikiConverter.convert

        def convert(converter, text, now=0):
            if converter.title == "Broken":
                raise IndexError("list index out of range")
            return original(converter, text, now)

        import_mediawiki.WikiConverter.convert = convert
        self.addCleanup(setattr, import_mediawiki.WikiConverter, "convert", original)
        out, err = io.StringIO(), io.StringIO()
        status = build_export.build(path, os.path.join(self.temp, "out"), out=out, err=err,
                                    importer=import_mediawiki.MediaWikiImporter(path))
        self.assertEqual(status, 1)
        self.assertIn("d.xml[Broken]: error: this page cannot be converted (IndexError: list "
                      "index out of range); please report it", err.getvalue())
        self.assertFalse(os.path.exists(os.path.join(self.temp, "out")))


if __name__ == "__main__":
    unittest.main()

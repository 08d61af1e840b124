#!/usr/bin/python3
"""The builder never loses text silently: every marker word of a source must reach the
export, or a warning must name its line (a page cut where the reader's lines are full
names the first line it leaves out).  Small sources written here, one per way in which
text could be lost, in each of the three source formats."""

import os
import re
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import export_format as fmt  # noqa: E402
from test_build_export import Export, page_source, write_source  # noqa: E402
from test_import_mediawiki import ImportCase, dump_xml, run_builder  # noqa: E402
from test_import_markdown import write_folder  # noqa: E402

_CODES = re.compile(r"\x01.|\x02\d*\x03|\x04")
_MARKER = re.compile(r"mark\d+")


def export_text(output, code="EN"):
    """The text of every page of one language, without its codes."""
    export = Export(output)
    texts = []
    for header, body in export.pages[code].values():
        texts += [_CODES.sub("", line.decode("utf-8")) for line in body]
    return "\n".join(texts), export


def body_lines(export, code="EN"):
    return [len(body) for _, body in export.pages[code].values()]


class KeepsTextCase(ImportCase):
    def assert_kept(self, display, source, first_line, output, err):
        """Every marker of source (whose first line is first_line in the messages) is in the
        export, or a warning names its line; returns the line where the page was cut, 0
        when it was read whole."""
        text, export = export_text(output)
        shown = set(_MARKER.findall(text))
        place = re.escape(display)
        named = {int(n) for n in re.findall(place + r":(\d+): warning:", err)}
        cut = [int(n) for n in re.findall(place + r":(\d+): warning: the page's text is \d+ "
                                          r"characters, .* the rest is left out", err)]
        for offset, line in enumerate(source.split("\n")):
            number = first_line + offset
            for word in _MARKER.findall(line):
                with self.subTest(word=word, line=number):
                    self.assertTrue(word in shown or number in named or
                                    (cut and number >= cut[0]),
                                    "%s of line %d is lost without a warning" % (word, number))
        return cut[0] if cut else 0


class MarkdownNestingTest(KeepsTextCase):
    def test_lists_and_quotes_deeper_than_the_reader_shows(self):
        lists = "".join("  " * k + "- mark%d\n" % k for k in range(18)) + "\nmark100 after\n"
        quotes = "> " * 30 + "mark200\n" + "> " * 30 + "- mark201\n" + "> " * 30 + \
            "  mark202 lazy\n\nmark203 after\n"
        mixed = "".join("  " * k + "- > mark3%02d\n" % k for k in range(20)) + "\nmark399\n"
        folder = os.path.join(self.temp, "wiki")
        write_folder(folder, {"Lists.md": lists, "Quotes.md": quotes, "Mixed.md": mixed})
        output = os.path.join(self.temp, "out")
        _, err = self.build_ok("--markdown", folder, output, "--no-record")
        for name, source in (("Lists.md", lists), ("Quotes.md", quotes), ("Mixed.md", mixed)):
            with self.subTest(name):
                self.assert_kept(name, source, 1, output, err)
                text, _ = export_text(output)
                self.assertEqual([w for w in _MARKER.findall(source) if w not in text], [],
                                 "flattened text is kept, not only warned about")
        # The 14th level is the first the reader does not indent.
        self.assertIn("Lists.md:14: warning: lists or quotes nested deeper than the reader "
                      "shows (13 levels)", err)
        self.assertRegex(err, r"Quotes\.md:1: warning: lists or quotes nested deeper")
        export = Export(output)
        lines = {entry[5]: entry[0] for entry in export.index["EN"]}
        _, body = export.pages["EN"][lines["/Lists"]]
        deepest = [line.decode("utf-8") for line in body
                   if re.search(rb"mark1[2-7]\b|mark100", line)]
        self.assertEqual([line[:line.index("\u2022")] for line in deepest[:6]],
                         [" " * 24] * 6, "what lies deeper is shown at the deepest level")
        self.assertEqual(deepest[-1], "mark100 after", "the list ends where its source does")


class WideTableTest(KeepsTextCase):
    def test_table_wider_than_the_screen_in_the_builders_format(self):
        columns = 134
        table = "| " + " | ".join("mark%d" % k for k in range(columns)) + " |\n" + \
            "|" + "---|" * columns + "\n" + \
            "| " + " | ".join("mark%d" % (1000 + k) for k in range(columns)) + " |\n" + \
            "| [[/|mark5000 home]] | | **mark5001** |\n"
        source = os.path.join(self.temp, "src")
        body = "mark9000 before\n\n" + table + "\nmark9001 after\n"
        write_source(source, {"EN/a.txt": page_source("/", body=body)})
        output = os.path.join(self.temp, "out")
        code, _, err = run_builder(source, output, "--no-record")
        self.assertEqual(code, 0, err)
        self.assertIn("EN/a.txt:7: warning: a table wider than the screen's 79 columns: its "
                      "rows are shown one after another", err)
        self.assertEqual(self.assert_kept("EN/a.txt", body, 5, output, err), 0)
        text, export = export_text(output)
        self.assertTrue(all(word in text for word in _MARKER.findall(body)))
        _, lines = export.pages["EN"][export.index["EN"][0][0]]
        self.assertTrue(all(len(line.decode("utf-8")) <= fmt.MAX_BODY_LINE_BYTES
                            for line in lines))
        shown = [_CODES.sub("", line.decode("utf-8")) for line in lines]
        self.assertTrue(all(len(line) <= fmt.WRAP_COLUMNS for line in shown))
        self.assertIn("mark5000 home \u2502 - \u2502 mark5001", shown)
        self.assertTrue(shown[shown.index("mark5000 home \u2502 - \u2502 mark5001") - 1]
                        .startswith("  "), "a row's further lines are indented")


class LargePageTest(KeepsTextCase):
    """A page larger than the reader can show is cut before it is parsed: the export still
    fills the reader's lines, and the warnings name where the reader stops and where the
    source was cut."""

    ITEMS = 7500

    def check_cut(self, display, source, first_line, output, err):
        cut = self.assert_kept(display, source, first_line, output, err)
        self.assertGreater(cut, 0, err)
        _, export = export_text(output)
        self.assertGreater(max(body_lines(export)), fmt.MAX_PAGE_LINES,
                           "the part read fills the lines the reader shows")
        self.assertRegex(err, re.escape(display) + r":\d+: warning: the page has \d+ lines: "
                         r"the reader shows the first 6000")
        return cut

    def items(self, mark, padding):
        return "".join("%s mark%d %s\n" % (mark, k, padding) for k in range(self.ITEMS))

    def test_markdown(self):
        source = self.items("-", "x" * 30)
        folder = os.path.join(self.temp, "wiki")
        write_folder(folder, {"Big.md": "---\ntitle: Big\n---\n" + source})
        output = os.path.join(self.temp, "out")
        _, err = self.build_ok("--markdown", folder, output, "--no-record")
        self.assertLess(self.check_cut("Big.md", source, 4, output, err), self.ITEMS + 4)

    def test_mediawiki(self):
        source = self.items("*", "y" * 30)
        dump = self.write("wiki.xml", dump_xml([("Big", source)]))
        output = os.path.join(self.temp, "out")
        _, err = self.build_ok("--mediawiki", dump, output, "--no-record")
        self.assertLess(self.check_cut(dump + "[Big]", source, 1, output, err), self.ITEMS)

    def test_builders_own_format(self):
        source = self.items("-", "z" * 120)
        folder = os.path.join(self.temp, "src")
        write_source(folder, {"EN/a.txt": page_source("/a", body=source)})
        output = os.path.join(self.temp, "out")
        code, _, err = run_builder(folder, output, "--no-record")
        self.assertEqual(code, 0, err)
        cut = self.check_cut("EN/a.txt", source, 5, output, err)
        self.assertLess(cut, self.ITEMS + 5)
        lines = source.split("\n")[:cut - 5]
        read = sum(len(line) + 1 for line in lines)
        self.assertGreater(read, fmt.MAX_SOURCE_CHARACTERS)
        self.assertLessEqual(read - len(lines[-1]) - 1, fmt.MAX_SOURCE_CHARACTERS,
                             "cut where the characters it reads are used up")

    def test_a_page_the_reader_shows_whole_is_read_whole(self):
        source = "".join("- mark%d\n" % k for k in range(5000))
        folder = os.path.join(self.temp, "wiki")
        write_folder(folder, {"Page.md": source})
        output = os.path.join(self.temp, "out")
        _, err = self.build_ok("--markdown", folder, output, "--no-record")
        self.assertEqual(self.assert_kept("Page.md", source, 1, output, err), 0)
        text, _ = export_text(output)
        self.assertIn("mark4999", text)
        self.assertNotIn("warning", err)


if __name__ == "__main__":
    unittest.main()

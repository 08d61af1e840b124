"""The browser as a user meets it: the real program in a real
pseudo-terminal, against a real FTP server on 127.0.0.1 serving the demo
wiki's export.  What the terminal shows is read back through pyte, cell by
cell, with its colours.
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import quarvel_harness as harness  # noqa: E402
from keys import BACKSPACE, DOWN, ENTER, ESC, F2, F6, HOME, PAGE_DOWN, TAB  # noqa: E402
from program_terminal import TerminalCase  # noqa: E402


def selected_row(terminal):
    """The contents row drawn white on blue, or None."""
    for row in range(2, 22):
        if terminal.cell(row, 0).bg == "blue" and terminal.cell(row, 70).bg == "blue":
            return row
    return None


class BrowserPtyTest(TerminalCase):
    workspace_prefix = "quarvel-browser-pty-"

    def setUp(self):
        TerminalCase.setUp(self)
        self.export = harness.copy_export(harness.demo_export(), self.work.path("server"))

    def test_reading_the_demo_wiki(self):
        self.serve(self.export)
        pages = len(self.export.index_lines("EN"))
        terminal = self.start()

        # The contents, with the title bar, the legend and the refresh.
        terminal.wait_for(lambda: "export #" in terminal.status_line(), "the refresh")
        self.assertEqual(" QUARVEL 0.2.0 - Velkarro Wiki", terminal.title()[:30])
        self.assertEqual("EN  #3 ", terminal.title()[72:79])
        self.assertEqual(("white", "blue", True),
                         (terminal.cell(0, 1).fg, terminal.cell(0, 1).bg, terminal.cell(0, 1).bold))
        self.assertEqual(" %d pages, export #3 (new)" % pages, terminal.status_line())
        self.assertTrue(terminal.row(24).startswith(" Enter Read  Type Search  F2 Language"))
        self.assertEqual(("red", "white"), (terminal.cell(24, 1).fg, terminal.cell(24, 1).bg))
        self.assertEqual(" Velkarro Wiki", terminal.row(2)[:14])
        self.assertEqual(2, selected_row(terminal))
        self.assertEqual("1/%d" % pages, terminal.row(22)[66:].strip())

        # One Down: the selection moves; only the changed cells are sent.
        terminal.settle()
        mark = len(terminal.raw)
        terminal.type(DOWN)
        down_seconds = terminal.wait_for(lambda: selected_row(terminal) == 3, "the selection")
        terminal.settle(quiet=0.2)
        down_bytes = len(terminal.raw) - mark
        self.assertEqual("2/%d" % pages, terminal.row(22)[66:].strip())

        # One PgDn on the first page, which is longer than the screen.
        terminal.type(HOME)
        terminal.wait_for(lambda: selected_row(terminal) == 2, "the first item")
        terminal.type(ENTER)
        terminal.wait_for(lambda: "EN  1-22/" in terminal.title(), "the first page")
        self.assertTrue(terminal.title().startswith(" Velkarro Wiki "))
        terminal.settle()
        mark = len(terminal.raw)
        terminal.type(PAGE_DOWN)
        page_seconds = terminal.wait_for(lambda: "EN  1-22/" not in terminal.title(), "PgDn")
        terminal.settle(quiet=0.2)
        page_bytes = len(terminal.raw) - mark
        self.assertRegex(terminal.title(), r"EN  \d+-\d+/\d+  $")
        terminal.type(ESC)
        terminal.wait_for(lambda: terminal.row(24).startswith(" Enter Read"), "the contents")

        # Typing narrows the list.
        terminal.type(b"zorda")
        terminal.wait_for(lambda: terminal.row(22).startswith(" Search: zorda_"), "the search")
        listed = [terminal.row(row)[:66].strip() for row in range(2, 22)
                  if terminal.row(row).strip()]
        expected = []
        for line in self.export.index_lines("EN"):
            fields = line.split("\t")
            if "zorda" in fields[5].lower() or "zorda" in fields[6].lower():
                expected.append(fields[6])
        self.assertEqual(expected, listed, "the pages whose title or route holds the text")
        self.assertLess(len(listed), pages)

        # Enter opens the page in its colours.
        terminal.type(ENTER)
        # The title row comes first in the picture: the page is whole once
        # its legend, in the last row, is there too.
        terminal.wait_for(lambda: terminal.title().startswith(" Zorda ") and
                          terminal.row(24).startswith(" Tab Next link"), "the Zorda page")
        self.assertIn("EN  1-21/21", terminal.title())
        heading = terminal.cell(1, 1)
        self.assertEqual(("Z", "brown", True), (heading.data, heading.fg, heading.bold),
                         "a heading of style 1 is yellow")
        link_column = terminal.row(2).index("Gábor")
        link = terminal.cell(2, link_column)
        self.assertEqual(("blue", True, "black"), (link.fg, link.bold, link.bg), "a link is light blue")
        # The legend is the last row drawn: on a busy machine it may follow
        # the title by a moment.
        terminal.wait_for(lambda: terminal.row(24).startswith(" Tab Next link  Enter Follow"),
                          "the legend of the page")

        # Tab selects the first link, black on grey, and shows its target.
        terminal.type(TAB)
        terminal.wait_for(lambda: terminal.cell(2, link_column).bg == "white", "the selected link")
        self.assertEqual("black", terminal.cell(2, link_column).fg)
        self.assertEqual(" \u2192 Gábor Szélkiss", terminal.status_line())

        # Enter follows it, Backspace comes back with the link selected.
        terminal.type(ENTER)
        terminal.wait_for(lambda: terminal.title().startswith(" Gábor Szélkiss"), "the link's page")
        terminal.type(BACKSPACE)
        terminal.wait_for(lambda: terminal.title().startswith(" Zorda "), "back on Zorda")
        terminal.wait_for(lambda: terminal.cell(2, link_column).bg == "white", "the link again")
        self.assertEqual(" \u2192 Gábor Szélkiss", terminal.status_line())

        # F2: the same page in Hungarian.
        terminal.type(F2)
        terminal.wait_for(lambda: "HU  1-" in terminal.title(), "the Hungarian page")
        self.assertTrue(terminal.title().startswith(" Zorda "))

        # Esc to the contents, F6 downloads every Hungarian page.
        terminal.type(ESC)
        terminal.wait_for(lambda: terminal.row(24).startswith(" Enter Read"), "the contents")
        self.assertEqual("HU  #3 ", terminal.title()[72:79])
        missing = [name for name in self.export.listed_names("HU")
                   if name not in self.program.cached("HU")]
        self.assertGreater(len(missing), 3)
        terminal.type(F6)
        terminal.wait_for(lambda: terminal.status_line().startswith(" Downloaded "), "F6", 120)
        self.assertEqual(" Downloaded %d pages: every HU page can be read offline" % len(missing),
                         terminal.status_line())
        cached = self.program.cached("HU")
        for name in self.export.listed_names("HU"):
            self.assertEqual(self.export.read("HU", name), cached.get(name), name)

        # Esc clears the search, the next one leaves.
        terminal.type(ESC)
        terminal.wait_for(lambda: not terminal.row(22).startswith(" Search:"), "the search cleared")
        self.leave(terminal)

        down_ms = down_seconds * 1000
        page_ms = page_seconds * 1000
        print("\nbrowser in a terminal: one Down on the contents sent %d bytes and was drawn in "
              "%.1f ms; one PgDn on a page sent %d bytes and was drawn in %.1f ms"
              % (down_bytes, down_ms, page_bytes, page_ms))
        self.assertLess(down_bytes, 1000, "a Down redraws changed cells only")
        self.assertLess(page_bytes, 4000)

    def test_without_network_and_cache(self):
        # The stack's configuration names no packet driver: no network at all.
        with open(self.program.mtcp, "w") as handle:
            handle.write("# no packet driver\r\n")
        self.program.configure(PORT=harness.dead_port())
        terminal = self.start()
        # The whole row is red once it is drawn; the terminal may show its
        # start before its end.
        terminal.wait_for(lambda: terminal.status_line().startswith(" Error: ") and
                          terminal.cell(23, 79).bg == "red", "the refresh error")
        self.assertEqual(("white", "red"), (terminal.cell(23, 1).fg, terminal.cell(23, 1).bg))
        for row in range(2, 22):
            self.assertEqual("", terminal.row(row).strip(), "row %d" % row)
        self.assertEqual("0/0", terminal.row(22)[66:].strip())
        self.assertEqual("EN  ", terminal.title()[76:80])
        terminal.type(ENTER)
        terminal.type(DOWN)
        terminal.settle()
        self.assertEqual("0/0", terminal.row(22)[66:].strip())
        self.assertFalse(os.path.exists(os.path.join(self.program.cache, "EN", "INDEX.TXT")))
        self.leave(terminal)

    def test_without_colours_links_stay_marked(self):
        # The English pages on the disk and a server that does not answer:
        # the pages are readable all the same, and the error is shown too.
        self.program.cache_export(self.export, "EN")
        self.program.configure(PORT=harness.dead_port())
        terminal = self.start(environment={"NO_COLOR": "1"})
        terminal.wait_for(lambda: terminal.status_line().startswith(" Error: "), "the refresh")
        self.assertEqual(" Velkarro Wiki", terminal.row(2)[:14])
        terminal.type(ENTER)
        terminal.wait_for(lambda: terminal.row(24).startswith(" Tab Next link"), "a page")
        terminal.type(TAB)
        terminal.wait_for(lambda: terminal.status_line().startswith(" \u2192 "), "a selected link")
        terminal.settle()
        link = terminal.row(2).index("Lake Velka")
        self.assertTrue(terminal.cell(2, link).reverse, "the selected link is inverse")
        self.assertFalse(terminal.cell(2, link).underscore)
        self.assertFalse(terminal.cell(2, link - 2).reverse)
        links = 0
        for row in range(25):
            for column in range(80):
                cell = terminal.cell(row, column)
                self.assertEqual(("default", "default"), (cell.fg, cell.bg), (row, column))
                # Links are bright underlined (09h on the monochrome card);
                # nothing else is bold or underlined.
                self.assertEqual(cell.bold, cell.underscore, (row, column))
                links += cell.underscore and cell.data != " "
        self.assertGreater(links, 0, "the other links are marked")
        self.assertTrue(terminal.cell(0, 1).reverse, "the title bar is inverse")
        self.assertTrue(terminal.cell(24, 1).reverse, "the legend is inverse")
        renditions = terminal.renditions()
        self.assertLessEqual(renditions, {b"\x1b[0m", b"\x1b[0;7m", b"\x1b[0;1;4m"}, renditions)
        self.leave(terminal)


if __name__ == "__main__":
    unittest.main()

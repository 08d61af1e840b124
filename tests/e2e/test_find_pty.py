"""Finding text with F3, as a user meets it: the real program in a real
pseudo-terminal, its cache filled from exports made by the project's own
builder, a real FTP server on 127.0.0.1 for the look for changes at the
start (which also starts the TCP/IP stack, the holder of Ctrl-Break).
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import quarvel_harness as harness  # noqa: E402
from keys import CTRL_C, DOWN, ENTER, ESC, F3, SHIFT_F3  # noqa: E402
from program_terminal import TerminalCase  # noqa: E402

WAIT = 60.0 if harness.sanitized() else 20.0


def forty_pages():
    """The 40 pages of the find tests (the same as the unit tests')."""
    pages = {}
    for i in range(1, 41):
        title, body = "Page %02d" % i, "Plain words of page %02d." % i
        if i == 5:
            title = "Lantern shop"
        if i == 7:
            body = "First line.\\\nThe LANTERN hangs by the door."
        if i == 12:
            body = "Over the **old** bridge we go."
        if i == 23:
            body = "A l\u00e1ntern in the window."
        if i == 30:
            body = "\\\n".join("Row %d%s" % (k, " marker" if k in (10, 80) else "")
                               for k in range(100))
        pages["p%02d.txt" % i] = harness.page_source(title, "/p%02d" % i, body)
    return pages


def six_hundred_pages():
    """600 pages of about 2 KiB, "needle" in /q100, /q300 and /q599."""
    line = "word " * 15
    pages = {}
    for i in range(1, 601):
        rows = [line + "end"] * 26
        if i in (100, 300, 599):
            rows[-1] = line + "needle"
        pages["q%03d.txt" % i] = harness.page_source("Q %03d" % i, "/q%03d" % i,
                                                     "\\\n".join(rows))
    return pages


class FindPtyTest(TerminalCase):
    workspace_prefix = "quarvel-find-pty-"

    def prepare(self, pages, missing=()):
        """Builds the export, serves it and puts it in the cache but for the missing routes."""
        source = harness.write_source(self.work.path("source"), {"EN": pages}, name="Find")
        export = harness.Export(harness.build_export(source, self.work.path("export")))
        server = self.serve(export)
        self.program.cache_export(export, "EN",
                                  leave_out=[export.page_file("EN", route) for route in missing])
        terminal = self.start(wait=WAIT)
        terminal.wait_for(lambda: "export #" in terminal.status_line(), "the look for changes")
        return server, export, terminal

    def leave(self, terminal):
        TerminalCase.leave(self, terminal, presses=4, restored=False)

    def find(self, terminal, text, key=F3):
        terminal.type(key)
        terminal.wait_for(lambda: terminal.status_line().startswith(" Find: "), "the prompt")
        terminal.type(text + ENTER)

    def test_a_word_in_two_pages_of_forty_and_on_a_page(self):
        server, export, terminal = self.prepare(forty_pages(), missing=("/p02", "/p03", "/p40"))
        self.assertIn("F3 Find", terminal.row(24))
        mark = server.mark()

        # Case and accents do not matter; the title alone does not count.
        self.find(terminal, b"lantern")
        terminal.wait_for(lambda: terminal.status_line().startswith(" Found in"), "the find")
        self.assertEqual(" Found in 2 pages: lantern  (3 not in the cache, not searched)",
                         terminal.status_line())
        self.assertEqual(" Found in 2 pages: lantern  (3 not in the cache, not searched)",
                         terminal.row(1)[:66].rstrip())
        listed = [terminal.row(row)[:66].strip() for row in range(2, 22)
                  if terminal.row(row).strip()]
        self.assertEqual(["Page 07", "Page 23"], listed)
        self.assertEqual([], server.retrieved(mark), "nothing is downloaded for a find")
        self.assertNotIn(export.page_file("EN", "/p02"), self.program.cached("EN"))

        # Enter: the page, with the word marked in its line.
        terminal.type(ENTER)
        terminal.wait_for(lambda: terminal.title().startswith(" Page 07"), "the page found")
        terminal.wait_for(lambda: terminal.status_line() == " Found in line 2: lantern", "the match")
        column = terminal.row(2).index("LANTERN")
        self.assertEqual("cyan", terminal.cell(2, column).bg)
        self.assertEqual("cyan", terminal.cell(2, column + 6).bg)
        self.assertNotEqual("cyan", terminal.cell(2, column + 7).bg)

        # Back to the pages found, the second one, its accented word marked.
        terminal.type(ESC)
        terminal.wait_for(lambda: terminal.row(24).startswith(" Enter Read"), "the pages found")
        terminal.type(DOWN + ENTER)
        terminal.wait_for(lambda: terminal.title().startswith(" Page 23"), "the second page")
        terminal.wait_for(lambda: terminal.cell(1, 3).bg == "cyan", "the accented match")
        self.assertEqual("l\u00e1ntern", terminal.row(1)[3:10])

        # The whole contents again, then a page: a phrase split by a style.
        terminal.type(ESC)
        terminal.wait_for(lambda: terminal.row(24).startswith(" Enter Read"), "the pages found")
        terminal.type(ESC)
        terminal.wait_for(lambda: terminal.row(1).startswith(" Page "), "the whole contents")
        terminal.type(b"page 12" + ENTER)
        terminal.wait_for(lambda: terminal.title().startswith(" Page 12"), "page 12")
        self.find(terminal, b"OLD bridge")
        terminal.wait_for(lambda: terminal.status_line() == " Found in line 1: OLD bridge",
                          "the phrase")
        column = terminal.row(1).index("old bridge")
        self.assertEqual(["cyan"] * 10, [terminal.cell(1, column + k).bg for k in range(10)])

        # A long page: F3 with Enter alone goes on, round the page once;
        # Shift+F3 goes back; a text that is not there leaves the view.
        terminal.type(ESC)
        terminal.wait_for(lambda: terminal.row(24).startswith(" Enter Read"), "the contents")
        terminal.type(ESC)
        terminal.type(b"page 30" + ENTER)
        terminal.wait_for(lambda: terminal.title().startswith(" Page 30"), "page 30")
        self.find(terminal, b"marker")
        terminal.wait_for(lambda: terminal.status_line() == " Found in line 11: marker", "line 11")
        self.assertEqual("cyan", terminal.cell(11, 8).bg)
        steps = [
            (F3 + ENTER, " Found in line 81: marker", "70-91/100"),
            (F3 + ENTER, " Passed the end, found from the top in line 11: marker", "1-22/100"),
            (SHIFT_F3, " Passed the top, found from the end in line 81: marker", "70-91/100"),
        ]
        for keys, message, lines in steps:
            terminal.type(keys)
            terminal.wait_for(lambda: terminal.status_line() == message, message)
            self.assertIn(lines, terminal.title())
        self.find(terminal, b"zebra")
        terminal.wait_for(lambda: terminal.status_line() == " Not found: zebra", "not found")
        self.assertIn("70-91/100", terminal.title())
        self.leave(terminal)

    def test_esc_and_ctrl_break_stop_a_search_of_six_hundred_pages(self):
        _, _, terminal = self.prepare(six_hundred_pages())
        stopped = []
        for stop in (ESC, CTRL_C):
            self.find(terminal, b"needle")
            terminal.wait_for(lambda: terminal.status_line().startswith(" Searching "), "the search")
            terminal.type(stop)
            terminal.wait_for(lambda: terminal.status_line().startswith(" Stopped after "),
                              "the stop by %r" % stop)
            self.assertFalse(terminal.ended(), "Ctrl-Break stops the search, not the program")
            self.assertRegex(terminal.status_line(),
                             r"^ Stopped after \d+ of 600 pages, (not found so far: needle|"
                             r"found in \d pages? so far: needle)$")
            searched = int(terminal.status_line().split()[2])
            self.assertLess(searched, 600)
            stopped.append(searched)
            # What was found before the stop is listed; Esc shows everything.
            if "found in" in terminal.status_line():
                self.assertTrue(terminal.row(1).startswith(" Found in "))
                terminal.type(ESC)
            terminal.wait_for(lambda: terminal.row(22)[66:].strip().endswith("/600"), "all pages")

        # Left alone, the search reads every page and finds all three.
        self.find(terminal, b"needle")
        seconds = terminal.wait_for(lambda: terminal.status_line() == " Found in 3 pages: needle",
                                    "all three", WAIT * 2)
        self.assertEqual(["Q 100", "Q 300", "Q 599"],
                         [terminal.row(row)[:66].strip() for row in range(2, 5)])
        self.leave(terminal)
        print("\nfind in a terminal: the search of 600 cached pages of 2 KiB took %.0f ms "
              "(stopped by Esc after %d pages, by Ctrl-Break after %d)"
              % (seconds * 1000, stopped[0], stopped[1]))


if __name__ == "__main__":
    unittest.main()

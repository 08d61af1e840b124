"""Keys from any terminal and messages that tell the truth, as a person
meets them: the real program on a real pseudo-terminal read through pyte,
its cache filled from small exports of the project's own builder, with no
server (a port where nothing listens) unless a test needs one on 127.0.0.1.
"""

import os
import re
import shutil
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import quarvel_harness as harness  # noqa: E402
from keys import (ALT_F2, ALT_UP, DOWN, ENTER, ESC, F3, F6, TERMINAL_KEYS,  # noqa: E402
                  UP_APPLICATION)
from program_terminal import TerminalCase  # noqa: E402

REFUSAL = "The browser needs a terminal: use SYNC or SHOW"
WEB = "https://wiki.velkarro.example/{lang}{route}"


def counter(terminal):
    """The contents' "selected/count" in the footer."""
    return terminal.row(22)[66:].strip()


def marked_cells(terminal):
    """The cells of the page drawn black on cyan: a match."""
    return [(row, column) for row in range(1, 23) for column in range(80)
            if terminal.cell(row, column).bg == "cyan"]


def late_down(terminal):
    """Down with its ESC alone and the rest 0.3 s later, past the first wait."""
    os.write(terminal.master, ESC)
    time.sleep(0.3)
    os.write(terminal.master, b"[B")


def thirty_pages():
    pages = {}
    for i in range(1, 31):
        body = "Plain words of the page number %02d." % i
        if i == 1:
            body = "Go to [[/p02|the second]] or [[/p03|the third]] page."
        pages["p%02d.txt" % i] = harness.page_source("Page %02d" % i, "/p%02d" % i, body)
    return pages


class KeysPtyTest(TerminalCase):
    workspace_prefix = "quarvel-keys-pty-"

    def cache(self, pages, missing=(), name="Keys", web=None, language="EN"):
        """Builds an export of the pages and puts it in the cache, less the
        missing routes; returns the export."""
        source = harness.write_source(self.work.path("source"), {language: pages}, name=name,
                                      web=web)
        export = harness.Export(harness.build_export(source, self.work.path("export")))
        self.program.cache_export(export, language,
                                  leave_out=[export.page_file(language, route)
                                             for route in missing])
        return export

    def offline(self, **settings):
        self.program.configure(PORT=harness.free_port(), **settings)

    def start_offline(self, **options):
        terminal = self.start(**options)
        terminal.wait_for(lambda: terminal.status_line().startswith(" Error: "),
                          "the look for changes to fail")
        return terminal

    def test_every_key_the_browser_uses_from_each_terminal_type(self):
        self.cache(thirty_pages())
        self.offline()
        for term, keys in TERMINAL_KEYS.items():
            with self.subTest(term):
                terminal = self.start_offline(environment={"TERM": term})

                def press(name, condition, what):
                    if name in keys:
                        terminal.type(keys[name])
                        terminal.wait_for(condition, "%s after %s" % (what, name))

                def status(text):
                    return lambda: terminal.status_line() == " " + text

                press("down", lambda: counter(terminal) == "2/30", "the second page")
                press("up", lambda: counter(terminal) == "1/30", "the first page")
                press("end", lambda: counter(terminal) == "30/30", "the last page")
                press("home", lambda: counter(terminal) == "1/30", "the first page")
                press("page_down", lambda: counter(terminal) == "20/30", "a page further")
                press("page_up", lambda: counter(terminal) == "1/30", "a page back")
                press("f6", status("Every EN page is on the disk already"), "the download")
                press("f5", lambda: terminal.status_line().startswith(" Error: "), "the refresh")
                press("f2", status("The wiki has one language only"), "the language")
                press("f3", lambda: terminal.status_line().startswith(" Find: "), "the prompt")
                if "f3" in keys:
                    terminal.type(b"zz" + keys["enter"])
                    terminal.wait_for(status("Not found: zz"), "the search of the pages")
                press("enter", lambda: "Go to" in terminal.row(1), "the first page open")
                press("tab", lambda: "Page 02" in terminal.status_line(), "the first link")
                press("tab", lambda: "Page 03" in terminal.status_line(), "the next link")
                press("shift_tab", lambda: "Page 02" in terminal.status_line(), "the link before")
                press("shift_f3", status("Not found: zz"), "the find backwards")
                press("left", lambda: terminal.row(2).startswith(" Page 01"), "the contents")
                press("enter", lambda: "Go to" in terminal.row(1), "the page again")
                press("backspace", lambda: terminal.row(2).startswith(" Page 01"),
                      "the contents again")
                self.leave(terminal, restored=False)

    def test_a_burst_of_keys_arrives_whole(self):
        # A held key on a fast link, or a paste: 200 Downs and 10 Ups in
        # one write, far more than the 32-key buffer holds.
        pages = dict(("q%02d.txt" % i, harness.page_source("Q %02d" % i, "/q%02d" % i, "Q."))
                     for i in range(1, 61))
        self.cache(pages)
        self.offline()
        terminal = self.start_offline()
        mark = len(terminal.raw)
        terminal.type(DOWN * 200 + UP_APPLICATION * 10)
        terminal.wait_for(lambda: counter(terminal) == "50/60", "every key taken")
        terminal.settle()
        self.assertEqual("50/60", counter(terminal))
        self.assertNotIn(b"\x07", terminal.raw[mark:], "no bell: no key was lost")
        self.leave(terminal, restored=False)

    def test_alt_with_a_cursor_or_function_key_never_acts_as_esc(self):
        self.cache(thirty_pages())
        self.offline()
        terminal = self.start_offline()
        # With an empty search, Esc would leave the program.
        for alt in (ALT_UP, ALT_F2):
            terminal.type(alt)
            terminal.pump(1.0)
            self.assertFalse(terminal.ended(), "%r ended the browser" % alt)
        self.assertEqual("1/30", counter(terminal))
        self.assertNotIn("Search", terminal.row(22))
        # With a search, Esc would clear it.
        terminal.type(b"page 1")
        terminal.wait_for(lambda: "Search: page 1_" in terminal.row(22), "the search")
        terminal.type(ALT_UP)
        terminal.pump(1.0)
        self.assertIn("Search: page 1_", terminal.row(22))
        self.leave(terminal, presses=3, restored=False)

    def test_the_esc_wait_learns_from_a_sequence_that_completes_late(self):
        self.cache(thirty_pages())
        self.offline()
        terminal = self.start_offline()
        # ESC, then the rest of Down 0.3 s later, past the first wait: on the
        # contents with an empty search, where Esc leaves the program.
        for expected in ("2/30", "3/30", "4/30"):
            late_down(terminal)
            terminal.wait_for(lambda: counter(terminal) == expected, "the Down key")
            terminal.pump(0.7)
            self.assertFalse(terminal.ended(), "a late Down ended the browser")
            self.assertEqual(expected, counter(terminal))
            self.assertNotIn("Search", terminal.row(22), "no [B typed")
        # A Down split so from now on keeps a search: the wait has learnt.
        terminal.type(b"page")
        terminal.wait_for(lambda: "Search: page_" in terminal.row(22), "the search")
        late_down(terminal)
        terminal.pump(0.8)
        self.assertIn("Search: page_", terminal.row(22))
        # A real Esc still clears the search and then leaves.
        self.leave(terminal, presses=3, restored=False)

    def test_typed_letters_go_through_the_screens_conversion(self):
        pages = {
            "anna.txt": harness.page_source("K\u0151v\u00e1ri Anna", "/anna",
                                            "\u00c1rv\u00edzt\u0171r\u0151 t\u00fck\u00f6rf"
                                            "\u00far\u00f3g\u00e9p"),
            "street.txt": harness.page_source("Stra\u00dfe", "/street", "Die Stra\u00dfe."),
            "prob.txt": harness.page_source("Prob", "/prob",
                                            "VAL\u00d3SZ\u00cdN\u0170LEG a page."),
        }
        self.cache(pages)
        self.offline()
        # Code page 437 shows o with double acute as o with diaeresis: so is
        # it typed.
        terminal = self.start_offline()
        terminal.type("k\u0151v".encode())
        terminal.wait_for(lambda: "Search: k\u00f6v_" in terminal.row(22), "the search")
        self.assertEqual(" K\u00f6v\u00e1ri Anna", terminal.row(2)[:12])
        self.assertEqual("", terminal.row(3).strip())
        terminal.type(ESC)
        terminal.wait_for(lambda: "Search" not in terminal.row(22), "the search cleared")
        terminal.type(F3)
        terminal.wait_for(lambda: terminal.status_line().startswith(" Find: "), "the prompt")
        terminal.type("t\u0171r\u0151".encode() + ENTER)
        terminal.wait_for(lambda: "Found in 1 page: t\u00fcr\u00f6" in terminal.row(1),
                          "the pages found")
        self.assertTrue(terminal.row(2).startswith(" K\u00f6v\u00e1ri Anna"))
        self.leave(terminal, presses=4, restored=False)

        # Code page 852 has O acute at E0h, the byte the grey cursor keys
        # carry beside their scan code.
        self.offline(CODEPAGE=852)
        terminal = self.start_offline(environment={"QUARVEL_PC_CODEPAGE": "852"})
        terminal.type(F3)
        terminal.wait_for(lambda: terminal.status_line().startswith(" Find: "), "the prompt")
        terminal.type("VAL\u00d3SZ\u00cdN\u0170LEG".encode())
        terminal.wait_for(lambda: "VAL\u00d3SZ\u00cdN\u0170LEG" in terminal.status_line(),
                          "the text typed whole")
        terminal.type(ENTER)
        terminal.wait_for(lambda: "Found in 1 page: VAL\u00d3SZ\u00cdN\u0170LEG" in
                          terminal.row(1), "the page found")
        self.leave(terminal, presses=4, restored=False)

    def test_the_locale_names_the_terminals_character_set(self):
        self.cache(thirty_pages() | {"anna.txt": harness.page_source(
            "K\u0151v\u00e1ri Anna", "/anna", "Anna.")})
        self.offline()
        cases = [
            ("C", {"LANG": "C"}, "ascii", " Kovari Anna"),
            ("POSIX", {"LANG": "POSIX"}, "ascii", " Kovari Anna"),
            ("no locale", {"LANG": None}, "ascii", " Kovari Anna"),
            ("LC_ALL over LANG", {"LC_ALL": "C", "LANG": "C.UTF-8"}, "ascii", " Kovari Anna"),
            ("Latin-1", {"LANG": "de_DE.ISO-8859-1"}, "latin-1", " K\u00f6v\u00e1ri Anna"),
            ("Latin-2", {"LC_CTYPE": "hu_HU.ISO-8859-2"}, "iso8859-2", " K\u00f6v\u00e1ri Anna"),
            ("UTF-8", {"LANG": "C", "LC_CTYPE": "C.UTF-8"}, None, " K\u00f6v\u00e1ri Anna"),
        ]
        for what, environment, encoding, title in cases:
            with self.subTest(what):
                terminal = self.start_offline(environment=environment,
                                              encoding=encoding or None)
                self.assertEqual(title, terminal.row(2)[:12])
                drawn = bytes(terminal.raw[terminal.raw.find(b"\x1b[?1049h"):])
                if encoding == "ascii":
                    self.assertFalse(re.search(rb"[\x80-\xff]", drawn), "only ASCII is sent")
                elif encoding is not None:
                    self.assertFalse(re.search(rb"[\x80-\x9f]", drawn), "no C1 control byte")
                if encoding in ("latin-1", "iso8859-2"):
                    # A letter typed in the terminal's set.
                    terminal.type("\u00e1".encode(encoding))
                    terminal.wait_for(lambda: "Search: \u00e1_" in terminal.row(22), "the search")
                self.leave(terminal, presses=3, restored=False)

    def test_a_dumb_terminal_is_refused_without_escape_codes(self):
        self.cache(thirty_pages())
        self.offline()
        for term in ("dumb", None):
            with self.subTest(term):
                terminal = self.start(environment={"TERM": term})
                status = terminal.wait_end()
                self.assertEqual(1, os.WEXITSTATUS(status))
                self.assertEqual((REFUSAL + "\r\n").encode(), bytes(terminal.raw))
                self.assertEqual(REFUSAL, terminal.row(0).rstrip())

    def slow_export(self):
        body = ["Line %d of a long page, long enough to take its time." % k for k in range(900)]
        source = harness.write_source(self.work.path("slow-source"), {"EN": {
            "a.txt": harness.page_source("Alpha", "/a", "First."),
            "b.txt": harness.page_source("Beta", "/b", body),
            "c.txt": harness.page_source("Gamma", "/c", body),
        }})
        return harness.Export(harness.build_export(source, self.work.path("slow")))

    def test_sync_at_the_console_on_forty_columns(self):
        export = self.slow_export()
        self.serve(export, rate=16000)
        terminal = self.start("SYNC", columns=40)
        status = terminal.wait_end(seconds=60)
        self.assertEqual(0, os.WEXITSTATUS(status), terminal.shown())
        shown = [row.rstrip() for row in terminal.screen.display if row.strip()]
        # The progress line, rewritten in place, and the summary: no line
        # scrolled by a rewrite that wrapped.
        self.assertEqual(2, len(shown), shown)
        self.assertTrue(shown[0].startswith("Downloading 3 of 3"), shown)
        self.assertTrue(shown[1].startswith("EN: export #"), shown)
        for piece in bytes(terminal.raw).replace(b"\r\n", b"\n").split(b"\r"):
            for line in piece.split(b"\n"):
                self.assertLessEqual(len(line.rstrip()), 39, line)

    def test_esc_stops_a_sync_at_the_console(self):
        export = self.slow_export()
        self.serve(export, rate=8000)
        terminal = self.start("SYNC")
        terminal.wait_for(lambda: "Downloading" in terminal.shown(), "the download")
        terminal.type(b"xy[")
        terminal.type(ESC)
        status = terminal.wait_end(seconds=30)
        self.assertEqual(1, os.WEXITSTATUS(status), terminal.shown())
        self.assertIn("Error: Interrupted", terminal.shown())
        for typed in ("^[", "xy", "["):
            self.assertNotIn(typed, terminal.shown(), "typed keys echo into the progress")
        self.assertEqual(terminal.original_modes, terminal.modes(), "terminal modes given back")

    def test_f6_with_no_cache_and_no_server_says_what_happened(self):
        self.offline()
        terminal = self.start_offline()
        failure = terminal.status_line()
        terminal.type(F6)
        terminal.pump(1.0)
        terminal.wait_for(lambda: terminal.status_line().startswith(" Error: "), "the failure")
        self.assertNotIn("on the disk already", terminal.status_line())
        self.assertEqual(failure, terminal.status_line())
        self.leave(terminal, restored=False)

    def test_a_page_too_long_keeps_its_address_readable(self):
        route = "/history/the-long-chronicle-of-the-velkarro-valley-and-its-people"
        lines = "\\\n".join("Line %d." % k for k in range(6100))
        self.cache({"long.txt": harness.page_source("Chronicle", route, lines)}, web=WEB)
        self.offline()
        terminal = self.start_offline()
        terminal.type(ENTER)
        terminal.wait_for(lambda: "Line 0." in terminal.row(1), "the page")
        status = terminal.status_line()
        self.assertTrue(status.startswith(" Too long, the end is left out: https://wiki."), status)
        self.assertTrue(status.endswith("its-people"), status)
        self.assertIn("...", status)
        self.leave(terminal, restored=False)

    def test_find_on_a_page_says_what_it_did(self):
        self.cache(thirty_pages())
        self.offline()
        terminal = self.start_offline()
        terminal.type(ENTER)
        terminal.wait_for(lambda: "Go to" in terminal.row(1), "the page")

        def find(text):
            terminal.type(F3)
            terminal.wait_for(lambda: terminal.status_line().startswith(" Find: "), "the prompt")
            terminal.type(text + ENTER)

        # Enter alone with no earlier text.
        find(b"")
        terminal.wait_for(lambda: terminal.status_line() == " Find a text with F3 first",
                          "the hint")
        find(b"third")
        terminal.wait_for(lambda: terminal.status_line().startswith(" Found in line 1"),
                          "the match")
        self.assertTrue(marked_cells(terminal), "the match is marked")
        find(b"dragon")
        terminal.wait_for(lambda: terminal.status_line() == " Not found: dragon", "no match")
        self.assertEqual([], marked_cells(terminal), "the earlier match is no longer marked")
        self.leave(terminal, presses=3, restored=False)

    def test_a_long_find_across_pages_keeps_its_counts_whole(self):
        self.cache(thirty_pages(), missing=["/p%02d" % i for i in range(5, 31)])
        self.offline()
        terminal = self.start_offline()
        text = "plain words of the page number"
        terminal.type(F3)
        terminal.wait_for(lambda: terminal.status_line().startswith(" Find: "), "the prompt")
        terminal.type(text.encode() + ENTER)
        terminal.wait_for(lambda: terminal.row(1).startswith(" Found in 3 pages"), "the pages")
        # The heading before the date column, the status line: the counts
        # whole in both, with the shorter words.
        found = " Found in 3 pages: %s  (26 not cached)" % text
        self.assertEqual(found, terminal.row(1)[:66].rstrip())
        self.assertEqual(found, terminal.status_line())
        self.leave(terminal, presses=4, restored=False)

    @unittest.skipUnless(shutil.which("tmux"), "tmux is not installed")
    def test_keys_as_tmux_sends_them(self):
        # tmux is a real terminal between the keys and the program: it
        # sends each key in the form of the terminal type it names.
        self.cache(thirty_pages())
        self.offline()
        tmux = self.start_tmux("quarvel-keys", ["set -g default-terminal tmux-256color",
                                                "set -g status off", "set -g escape-time 0"],
                               self.program.environment({"TERM": "tmux-256color"}),
                               exported=("LANG",))
        pane = tmux.pane

        def press(key, condition, what):
            tmux.send(key)
            tmux.wait(condition, what, " after %s" % key)

        def count(expected):
            return lambda lines: lines[22][66:].strip() == expected

        tmux.wait(lambda lines: lines[23].startswith(" Error: "), "start")
        press("Down", count("2/30"), "the second page")
        press("End", count("30/30"), "the last page")
        press("Home", count("1/30"), "the first page")
        press("NPage", count("20/30"), "a page further")
        press("PPage", count("1/30"), "a page back")
        # Alt with a cursor key: never an Esc, which would end the program.
        press("M-Up", count("1/30"), "the contents")
        press("M-F2", count("1/30"), "the contents")
        time.sleep(1.0)
        self.assertNotIn("ENDED", "\n".join(pane()))
        press("Enter", lambda lines: "Go to" in lines[1], "the page")
        press("Tab", lambda lines: "Page 02" in lines[23], "the first link")
        press("Tab", lambda lines: "Page 03" in lines[23], "the next link")
        press("BTab", lambda lines: "Page 02" in lines[23], "the link before")
        press("S-F3", lambda lines: lines[23].strip() == "Find a text with F3 first",
              "the find backwards")
        press("Escape", lambda lines: lines[2].startswith(" Page 01"), "the contents")
        press("Escape", lambda lines: "ENDED" in "\n".join(lines), "the end")


if __name__ == "__main__":
    unittest.main()

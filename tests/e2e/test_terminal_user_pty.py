"""The program in real terminals, as a person meets it: the screen it leaves
behind, a terminal one row short, Esc during a long operation, no terminal
at all, and SHOW and SYNC typed at a prompt.  The real binary runs on a
pseudo-terminal read through pyte, or inside tmux where pyte lacks the
feature (a terminal without an alternate screen that keeps its contents).
"""

import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import quarvel_harness as harness  # noqa: E402
from keys import ENTER, ESC, F5, F6, TAB  # noqa: E402
from program_terminal import WAIT, TerminalCase  # noqa: E402

TERMS = ("xterm-256color", "linux", "vt100", "tmux-256color")
NOTICE = "Make the terminal at least 80 x 25"
REFUSAL = "The browser needs a terminal: use SYNC or SHOW"


class SilentServer:
    """A TCP port on 127.0.0.1 that takes connections and never answers:
    every operation against it waits until the user stops it."""

    def __init__(self):
        self.socket = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.socket.bind(("127.0.0.1", 0))
        self.socket.listen(16)
        self.port = self.socket.getsockname()[1]

    def close(self):
        self.socket.close()


class TerminalUserTest(TerminalCase):
    workspace_prefix = "quarvel-terminal-user-"

    def setUp(self):
        TerminalCase.setUp(self)
        self.export = harness.copy_export(harness.demo_export(), self.work.path("server"))

    def cache_english(self, drop_pages=0):
        """The English export on the disk, less its last few page files."""
        pages = sorted(self.export.page_names("EN"))
        self.program.cache_export(self.export, "EN", leave_out=pages[len(pages) - drop_pages:])

    def offline(self):
        self.program.configure(PORT=harness.dead_port())

    def test_the_screen_is_blank_after_the_program(self):
        # pyte has no alternate screen, like the Linux console: what the
        # program leaves is what the user sees, and it must be a blank
        # screen with the cursor at the top left.
        self.cache_english()
        self.offline()
        for term in TERMS:
            with self.subTest(term):
                terminal = self.start(environment={"TERM": term})
                terminal.wait_for(lambda: terminal.status_line().startswith(" Error: "),
                                  "the refresh")
                self.assertTrue(terminal.row(0).startswith(" QUARVEL 0.2.0"))
                self.leave(terminal)
                self.assertEqual([""] * 25, [row.rstrip() for row in terminal.screen.display])
                self.assertEqual((0, 0), (terminal.screen.cursor.y, terminal.screen.cursor.x))
                self.assertFalse(terminal.screen.cursor.hidden)

    @unittest.skipUnless(shutil.which("tmux"), "tmux is not installed")
    def test_tmux_without_alternate_screen_gets_a_blank_screen(self):
        self.cache_english()
        self.offline()
        for term in ("tmux-256color", "linux", "vt100"):
            with self.subTest(term):
                env = self.program.environment({"TERM": term})
                env.pop("NO_COLOR", None)
                tmux = self.start_tmux("quarvel-" + term,
                                       ["set -g alternate-screen off",
                                        "set -g default-terminal tmux-256color",
                                        "set -g status off"], env)
                tmux.wait(lambda lines: " Error: " in lines[23], "refresh error on the status line")
                tmux.send("Escape")
                tmux.wait(lambda lines: "ENDED" in "\n".join(lines), "end")
                lines = tmux.pane()
                self.assertEqual("ENDED", lines[0].rstrip(), "\n".join(lines))
                self.assertEqual([""] * 24, [line.rstrip() for line in lines[1:25]])

    def test_a_terminal_one_row_short(self):
        # 80 x 24: the key legend is left out, the status line stays in the
        # last row, the notice takes the right end of the title bar.
        self.cache_english()
        self.offline()
        for term in TERMS:
            with self.subTest(term):
                terminal = self.start(environment={"TERM": term}, rows=24)
                terminal.wait_for(lambda: terminal.status_line().startswith(" Error: "),
                                  "the refresh error on the last row")
                self.assertEqual(NOTICE, terminal.row(0)[46:80])
                self.assertTrue(terminal.cell(0, 46).reverse)
                self.assertEqual(" QUARVEL 0.2.0", terminal.row(0)[:14])
                self.assertEqual(" Velkarro Wiki", terminal.row(2)[:14])
                self.assertNotIn("Enter Read", "\n".join(terminal.screen.display))

                # Fully usable: search, read a page, select a link, go back.
                terminal.type(b"velk")
                terminal.wait_for(lambda: "velk" in terminal.row(22), "the search")
                terminal.type(ESC)
                terminal.wait_for(lambda: "velk" not in terminal.row(22), "the search cleared")
                terminal.type(ENTER)
                terminal.wait_for(lambda: terminal.row(1).strip() != "" and
                                  not terminal.row(1).startswith(" Title"), "a page")
                terminal.type(TAB)
                terminal.wait_for(lambda: terminal.status_line().startswith(" \u2192 "),
                                  "the selected link on the status line")
                self.assertEqual(NOTICE, terminal.row(0)[46:80])
                terminal.type(ESC)
                terminal.wait_for(lambda: terminal.row(2).startswith(" Velkarro Wiki"),
                                  "the contents again")
                self.leave(terminal)

    def test_esc_stops_a_long_operation_and_the_browser_stays(self):
        # A server that never answers: the refresh at the start, F5, F6 and
        # the download of a page all wait until Esc stops them.
        # The index on the disk, but none of the page files.
        self.cache_english(drop_pages=len(self.export.page_names("EN")))
        silent = SilentServer()
        self.addCleanup(silent.close)
        self.program.configure(PORT=silent.port)
        terminal = self.start()

        def stopped(operation, expect_status):
            terminal.wait_for(lambda: terminal.status_line().startswith(expect_status),
                              "%s under way" % operation)
            # Keys typed blind while it runs must not act afterwards.
            terminal.type(b"zq")
            terminal.pump(0.3)
            started = time.monotonic()
            terminal.type(ESC)
            terminal.wait_for(lambda: terminal.status_line() == " Error: Interrupted",
                              "%s stopped by Esc" % operation)
            self.assertLess(time.monotonic() - started, 5.0)
            terminal.settle()
            self.assertFalse(terminal.ended(), "the browser stays after %s" % operation)
            self.assertNotIn("zq", terminal.row(22), "keys typed during %s" % operation)

        stopped("the first refresh", " Connecting to 127.0.0.1")
        self.assertEqual(" Velkarro Wiki", terminal.row(2)[:14])
        terminal.type(F5)
        stopped("F5", " Connecting to 127.0.0.1")
        terminal.type(F6)
        stopped("F6", " Connecting to 127.0.0.1")
        # A page whose file is not on the disk: its download.
        terminal.type(ENTER)
        stopped("a page download", " Connecting to 127.0.0.1")
        self.assertEqual(" Velkarro Wiki", terminal.row(2)[:14], "still on the contents")
        self.assertTrue(terminal.row(24).startswith(" Enter Read"))

        # The browser works on as before: typing searches, Esc leaves.
        terminal.type(b"v")
        terminal.wait_for(lambda: "v" in terminal.row(22)[:30], "the search")
        self.leave(terminal)

    def test_without_a_terminal_the_browser_refuses_clearly(self):
        self.cache_english()
        self.offline()
        env = self.program.environment({"TERM": "xterm-256color"})
        master, slave = os.openpty()
        self.addCleanup(os.close, master)
        self.addCleanup(os.close, slave)
        output = tempfile.TemporaryFile()
        self.addCleanup(output.close)
        cases = [
            ("input from /dev/null", subprocess.DEVNULL, slave),
            ("input from a pipe", subprocess.PIPE, slave),
            ("output into a file", slave, output),
            ("neither", subprocess.DEVNULL, output),
        ]
        for what, stdin, stdout in cases:
            with self.subTest(what):
                output.seek(0)
                output.truncate()
                # The refusal goes where the user looks: on the terminal,
                # through the error output when standard output is a file.
                process = subprocess.Popen([self.program.binary], stdin=stdin, stdout=stdout,
                                           stderr=slave, env=env, cwd=self.program.folder)
                if stdin == subprocess.PIPE:
                    try:
                        process.stdin.write(b"\x1b\x1b")
                        process.stdin.close()
                    except BrokenPipeError:
                        pass    # it refused and ended before it read a byte: as it should
                try:
                    status = process.wait(timeout=WAIT)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
                    raise AssertionError("the browser ran without a terminal (%s)" % what)
                self.assertEqual(1, status)
                arrived = b""
                deadline = time.monotonic() + WAIT
                while not arrived.endswith(b"\n") and time.monotonic() < deadline:
                    arrived += os.read(master, 4096)
                self.assertEqual((REFUSAL + "\r\n").encode(), arrived)
                output.seek(0)
                self.assertEqual(b"", output.read(), "nothing went into the file")

    def test_show_on_a_terminal_ends_each_line_once(self):
        self.serve(self.export)
        route = "/dos/zorda"
        redirected = self.program.run("SHOW", route)
        self.assertEqual(0, redirected.returncode, redirected.describe())
        self.assertIn(b"\r\n", redirected.out)
        for term in ("xterm-256color", "linux", "vt100"):
            with self.subTest(term):
                terminal = self.start("SHOW", route, environment={"TERM": term})
                status = terminal.wait_end()
                self.assertEqual(0, os.WEXITSTATUS(status))
                self.assertNotIn(b"\r\r", terminal.raw)
                # The terminal adds the CR to each LF: the same lines as the
                # redirected output, with the code page as UTF-8.
                self.assertEqual(redirected.out.count(b"\r\n"), terminal.raw.count(b"\r\n"))

    def test_sync_on_a_terminal_shows_its_progress_on_one_line(self):
        # Three pages, the second long, over a slow line: its download takes
        # long enough for byte counts to be reported.
        body = ["Line %d of a long page, long enough to take its time." % k
                for k in range(600)]
        source = harness.write_source(self.work.path("slow-source"), {"EN": {
            "a.txt": harness.page_source("Alpha", "/a", "First."),
            "b.txt": harness.page_source("Beta", "/b", body),
            "c.txt": harness.page_source("Gamma", "/c", "Third."),
        }})
        self.export = harness.Export(harness.build_export(source, self.work.path("slow")))
        self.serve(self.export, rate=16000)
        pages = len(self.export.page_names("EN"))
        terminal = self.start("SYNC", rows=25)
        status = terminal.wait_end(seconds=60)
        self.assertEqual(0, os.WEXITSTATUS(status), terminal.shown())
        shown = [row.rstrip() for row in terminal.screen.display]
        summary = "EN: export #%d, %d pages, %d downloaded" % (
            self.export.generation(), len([line for line in self.export.index_lines("EN") if line]),
            pages)
        self.assertIn(summary, shown)
        at = shown.index(summary)
        # One progress line, rewritten: the last download just above the
        # summary, nothing else before it.
        self.assertTrue(shown[at - 1].startswith("Downloading %d of %d" % (pages, pages)), shown)
        self.assertEqual([""] * (at - 1), shown[:at - 1])
        self.assertRegex(bytes(terminal.raw),
                         rb"\rDownloading 2 of 3  EN P\d{7}\.TXT  \d+ bytes")
        self.assertIn(b"\rReading the EN index", terminal.raw)
        self.assertEqual(2, terminal.raw.count(b"\n"), "the progress line's end, the summary's")

        # Redirected, the same run prints line by line, without byte counts.
        shutil.rmtree(self.program.cache)
        run = self.program.run("SYNC")
        self.assertEqual(0, run.returncode, run.describe())
        self.assertNotIn(b"\r", run.out.replace(b"\r\n", b""))
        self.assertNotIn("bytes", run.out.decode("latin-1"))
        self.assertEqual(["Downloading %d of %d" % (k, pages) for k in range(1, pages + 1)],
                         [line for line in run.lines if line.startswith("Downloading")])


if __name__ == "__main__":
    unittest.main()

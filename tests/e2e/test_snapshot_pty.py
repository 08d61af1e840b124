"""The screen snapshot of the stand-in PC, checked against what the user
sees: the real browser in a real pseudo-terminal, asked for its screen with
SIGUSR1; every cell of the file must be the character and colours pyte reads
from the terminal, and the cursor where the terminal has it.
"""

import os
import signal
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(HERE)), "tools"))

import gen_pc_glyphs  # noqa: E402
import quarvel_harness as harness  # noqa: E402
import screen_picture  # noqa: E402
import take_pictures  # noqa: E402
from keys import ENTER, TAB  # noqa: E402
from pty_screen import leave_with_esc  # noqa: E402


WAIT = take_pictures.WAIT

# pyte's names of the ANSI colours, in the PC's colour order.
PC_COLOURS = ["black", "blue", "green", "cyan", "red", "magenta", "brown", "white"]


class Terminal(take_pictures.Browser):
    """The browser as the pictures script drives it."""

    def reach(self, keys, text):
        """Types keys and waits until the screen shows text and is quiet."""
        self.keys(keys, take_pictures.shows(text), repr(text))

    def take(self):
        return screen_picture.read_snapshot(self.snapshot_now())


@unittest.skipUnless(harness.binary(), "the quarvel binary is not built")
class SnapshotPtyTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.work = harness.Workspace("quarvel-snapshot-pty-")
        export = harness.copy_export(harness.demo_export(), cls.work.path("server"))
        cls.server = harness.FtpServer(export.root, cls.work.path("logs")).start()
        cls.program = harness.Program(cls.work.path("program"))
        cls.program.configure(cls.server)
        for language in ("EN", "HU"):
            run = cls.program.run("SYNC", language)
            assert run.returncode == 0, run.describe()

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()
        cls.work.close()

    def start(self, environment=None, **settings):
        self.program.configure(self.server, **dict({"LANG": "EN", "CODEPAGE": 437}, **settings))
        path = self.work.path("screen-%s.bin" % self._testMethodName)
        terminal = Terminal(self.program, path, environment)
        self.addCleanup(terminal.close)
        return terminal

    def assert_matches_terminal(self, snapshot, terminal):
        glyphs = gen_pc_glyphs.glyphs(snapshot.code_page)
        mono = snapshot.mode == screen_picture.MODE_MONO
        for row in range(25):
            for column in range(80):
                offset = (row * 80 + column) * 2
                byte, attribute = snapshot.cells[offset], snapshot.cells[offset + 1]
                cell = terminal.cell(row, column)
                where = "row %d column %d, byte %02X attribute %02X" % (row, column, byte,
                                                                        attribute)
                self.assertEqual(chr(glyphs[byte]), cell.data, where)
                if mono:
                    self.assertEqual((attribute & 0x77) == 0x01, cell.underscore, where)
                    self.assertEqual((attribute & 0x77) == 0x70, cell.reverse, where)
                else:
                    self.assertEqual(PC_COLOURS[attribute & 7], cell.fg, where)
                    self.assertEqual(bool(attribute & 0x08), cell.bold, where)
                    self.assertEqual(PC_COLOURS[(attribute >> 4) & 7], cell.bg, where)
        cursor = terminal.screen.cursor
        shown = not snapshot.cursor_shape & screen_picture.CURSOR_OFF
        self.assertEqual(shown, not cursor.hidden, "cursor shape %04X" % snapshot.cursor_shape)
        if shown:
            self.assertEqual((snapshot.cursor_row, snapshot.cursor_column), (cursor.y, cursor.x))

    def test_contents_search_and_page_in_colour(self):
        terminal = self.start()
        steps = ((b"", "pages, export #"), (b"zorda", "Search: zorda"),
                 (ENTER, "Enter Follow"), (TAB, "\u2192 "))
        for keys, text in steps:
            terminal.reach(keys, text)
            snapshot = terminal.take()
            self.assertEqual((437, screen_picture.MODE_COLOUR),
                             (snapshot.code_page, snapshot.mode))
            self.assert_matches_terminal(snapshot, terminal)
        leave_with_esc(self, terminal)

    def test_monochrome_card_and_code_page_852(self):
        # A selected link on the monochrome card; the table of the keys
        # page in 852, with its line drawing and its double acute accents.
        cases = (
            ({"NO_COLOR": "1"}, {}, b"zorda", "Zorda", TAB, "\u2192 ", 437,
             screen_picture.MODE_MONO),
            ({"QUARVEL_PC_CODEPAGE": "852"}, {"LANG": "HU", "CODEPAGE": 852}, b"billenty",
             "A QUARVEL billenty\u0171i", b"", "\u2502 k\u00f6vetkez\u0151 nyelv", 852,
             screen_picture.MODE_COLOUR),
        )
        for environment, settings, search, title, keys, text, code_page, mode in cases:
            with self.subTest(code_page=code_page, mode=mode):
                terminal = self.start(environment, **settings)
                terminal.reach(b"", "export #")
                terminal.reach(search, title)
                terminal.reach(ENTER, "Enter Follow")
                terminal.reach(keys, text)
                snapshot = terminal.take()
                self.assertEqual((code_page, mode), (snapshot.code_page, snapshot.mode))
                self.assert_matches_terminal(snapshot, terminal)
                leave_with_esc(self, terminal)

    def test_last_picture_when_the_program_ends(self):
        # Left with Esc, the browser blanks the screen and puts the cursor
        # home; ended by a signal, the screen stays as it was.
        for ending in ("Esc", signal.SIGTERM, signal.SIGHUP):
            with self.subTest(ending=str(ending)):
                terminal = self.start()
                terminal.reach(b"", "pages, export #")
                terminal.reach(b"zorda", "Search: zorda")
                self.assertFalse(os.path.exists(terminal.snapshot),
                                 "no picture before one is asked for")
                if ending == "Esc":
                    leave_with_esc(self, terminal)
                else:
                    os.kill(terminal.pid, ending)
                    status = terminal.wait_end()
                    self.assertTrue(os.WIFSIGNALED(status) and os.WTERMSIG(status) == ending,
                                    status)
                with open(terminal.snapshot, "rb") as handle:
                    snapshot = screen_picture.read_snapshot(handle.read())
                if ending == "Esc":
                    self.assertEqual(b"\x20\x07" * 2000, snapshot.cells)
                    self.assertEqual((0, 0), (snapshot.cursor_row, snapshot.cursor_column))
                else:
                    row = snapshot.cells[22 * 160:23 * 160:2].decode("ascii")
                    self.assertTrue(row.startswith(" Search: zorda"), row)
                folder = os.path.dirname(terminal.snapshot)
                self.assertEqual([], [name for name in os.listdir(folder)
                                      if name.endswith(".tmp")], "no temporary file left")
                os.unlink(terminal.snapshot)

    def test_a_file_that_cannot_be_written_is_reported_at_the_end(self):
        missing = self.work.path("no-such-folder", "screen.bin")
        self.program.configure(self.server, LANG="EN", CODEPAGE=437)
        terminal = Terminal(self.program, missing)
        self.addCleanup(terminal.close)
        terminal.reach(b"", "pages, export #")
        os.kill(terminal.pid, signal.SIGUSR1)
        terminal.reach(b"zorda", "Search: zorda")  # the program goes on
        leave_with_esc(self, terminal)
        deadline = time.monotonic() + WAIT
        message = b"QUARVEL_PC_SNAPSHOT: cannot write " + missing.encode() + \
            b": No such file or directory"
        while message not in terminal.raw and time.monotonic() < deadline:
            terminal.pump(0.1)
        self.assertIn(message, bytes(terminal.raw))


if __name__ == "__main__":
    unittest.main()

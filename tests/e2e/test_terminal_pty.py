"""The screen and keyboard services on a real pseudo-terminal.

The driver (screen_pty_driver_test, built beside the program) draws a known
picture through DosScreen and shows the code of each key that DosKeyboard
reads.  The terminal's output is fed into pyte, which gives back every cell
with its character and colours, so what the user would see is checked cell
by cell; the terminal's modes are read from the pseudo-terminal itself.
"""

import os
import signal
import sys
import termios
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from keys import (BACKSPACE, CTRL_C, DOWN, END_APPLICATION, ENTER, ESC, F2, F5, F6,  # noqa: E402
                  LEFT, LINUX_F2, PAGE_DOWN, PAGE_UP, SHIFT_HOME, SHIFT_TAB, TAB, UP_APPLICATION)
from pty_screen import (LEAVE_ALTERNATE, SHOW_CURSOR, PtyScreen, assert_restored,  # noqa: E402
                        changed_environment)

BUILD = os.environ.get("QUARVEL_BUILD", "")
DRIVER = os.path.join(BUILD, "screen_pty_driver_test")

# pyte's names of the ANSI colours, in the PC's colour order.
PC_COLOURS = ["black", "blue", "green", "cyan", "red", "magenta", "brown", "white"]


class Terminal(PtyScreen):
    """The driver on a pseudo-terminal of the given size, read through pyte."""

    def __init__(self, columns=80, rows=25, **environment):
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "TERM": "xterm-256color",
            "LANG": "C.UTF-8",
            "QUARVEL_PTY_DRIVER": "1",
        }
        for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS"):
            if name in os.environ:
                env[name] = os.environ[name]
        PtyScreen.__init__(self, [DRIVER, "--gtest_filter=ScreenPtyDriver.*"],
                           changed_environment(env, environment), columns, rows)

    def keys_read(self):
        text = self.row(7)
        if not text.startswith("Keys read: "):
            return 0
        return int(text[len("Keys read: "):].split(",")[0])

    def press(self, data):
        """Types a key and returns its code as the program read it, and the
        number of bytes the program sent to show it."""
        before = self.keys_read()
        start = len(self.raw)
        self.type(data)
        self.wait_for(lambda: self.keys_read() == before + 1, what="key %r" % data)
        self.pump(0.1)   # anything else the program sends for it
        return self.last_key(), len(self.raw) - start

    def last_key(self):
        """The code of the last key the program read, as it shows it."""
        return self.row(7).split("last ")[1][:4]

    def type_apart(self, pieces, gap, most, what, busy):
        """Types the pieces gap seconds apart and waits for the key read
        after them; returns the count of keys read before.  A busy machine
        may stretch a gap past most seconds: such a try proves nothing and
        is made again, five times at the most before the test is skipped
        with the message busy."""
        for _ in range(5):
            before = self.keys_read()
            gaps = []
            for piece in pieces:
                sent = time.monotonic()
                self.type(piece)
                self.pump(gap)
                gaps.append(time.monotonic() - sent)
            self.wait_for(lambda: self.keys_read() > before, what=what)
            self.pump(0.3)
            if max(gaps[:-1]) < most:
                return before
        raise unittest.SkipTest(busy)

    def picture_shown(self):
        return self.row(0).startswith(" QUARVEL screen check")


@unittest.skipUnless(BUILD and os.path.exists(DRIVER), "the screen driver is not built")
class TerminalPtyTest(unittest.TestCase):

    def start(self, **kwargs):
        terminal = Terminal(**kwargs)
        self.addCleanup(terminal.close)
        return terminal

    def quit(self, terminal):
        """Q ends the driver, which must give the terminal back as it found it."""
        terminal.type(b"Q")
        status = terminal.wait_end()
        assert_restored(self, terminal)
        return status

    def test_picture_colours_and_glyphs(self):
        terminal = self.start()
        terminal.wait_for(terminal.picture_shown)
        title = terminal.cell(0, 1)
        self.assertEqual(("Q", "white", "blue", True), (title.data, title.fg, title.bg, title.bold))
        self.assertEqual("right end", terminal.row(0)[70:79])
        self.assertEqual("blue", terminal.cell(0, 79).bg, "the title bar reaches the last column")
        for colour in range(16):
            cell = terminal.cell(2, colour)
            self.assertEqual(chr(ord("A") + colour), cell.data)
            self.assertEqual(PC_COLOURS[colour & 7], cell.fg, "foreground %d" % colour)
            self.assertEqual(colour >= 8, cell.bold, "brightness of %d" % colour)
            self.assertEqual("black", cell.bg)
        for colour in range(8):
            self.assertEqual(PC_COLOURS[colour], terminal.cell(3, colour).bg, "background %d" % colour)
        self.assertEqual("\u25ba\u2192\u2500\u2502\u00e9\u00e0\u263a\u2588", terminal.row(5)[:8])
        corner = terminal.cell(24, 79)
        self.assertEqual(("Z", "red"), (corner.data, corner.bg), "bottom-right cell drawn, no scroll")
        self.assertEqual("red", terminal.cell(24, 1).fg)
        self.assertEqual("white", terminal.cell(24, 1).bg)
        self.assertTrue(terminal.screen.cursor.hidden)

        # While the program runs the keys are neither echoed nor edited.
        lflag = terminal.modes()[3]
        self.assertEqual(0, lflag & (termios.ECHO | termios.ICANON))
        self.assertTrue(lflag & termios.ISIG, "Ctrl-C stays a signal")

        status = self.quit(terminal)
        self.assertTrue(os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0, status)

    def test_keys_arrive_as_bios_codes(self):
        terminal = self.start()
        terminal.wait_for(terminal.picture_shown)
        cases = [
            (F5, "3F00"), (UP_APPLICATION, "4800"), (DOWN, "5000"),
            (PAGE_UP, "4900"), (PAGE_DOWN, "5100"), (SHIFT_HOME, "4700"),
            (END_APPLICATION, "4F00"), (LEFT, "4B00"), (F2, "3C00"),
            (F6, "4000"), (SHIFT_TAB, "0F00"), (TAB, "0F09"),
            (ENTER, "1C0D"), (BACKSPACE, "0E08"), (ESC, "011B"),
            ("é".encode(), "0082"), (b"a", "1E61"),
        ]
        largest = 0
        for data, code in cases:
            shown, sent = terminal.press(data)
            self.assertEqual(code, shown, "key %r" % data)
            largest = max(largest, sent)
        # Each key changes two short rows: the program sends those cells
        # only, never the whole screen.
        self.assertLess(largest, 200)

        # The cursor appears where the program puts it, and goes again.
        terminal.press(b"C")
        terminal.wait_for(lambda: not terminal.screen.cursor.hidden, what="the cursor")
        self.assertEqual((7, 40), (terminal.screen.cursor.y, terminal.screen.cursor.x))
        terminal.press(b"H")
        terminal.wait_for(lambda: terminal.screen.cursor.hidden, what="the cursor to hide")

        self.quit(terminal)
        # The program's close left a blank screen with the cursor visible;
        # what the user sees after it is the shell's own screen again.
        self.assertIn(SHOW_CURSOR, terminal.raw[terminal.raw.rfind(LEAVE_ALTERNATE) - 32:])

    def test_split_sequences_on_a_slow_link_and_a_prompt_esc(self):
        # An arrow whose bytes arrive 60 ms apart (a link with lag) is one
        # key, not Esc and "[B"; a lone Esc still acts at once.  The key
        # bytes are the same for every TERM, the linux console's F2 aside.
        for term, f2 in (("xterm-256color", F2), ("linux", LINUX_F2),
                         ("vt100", F2), ("tmux-256color", F2)):
            with self.subTest(term):
                terminal = self.start(TERM=term)
                terminal.wait_for(terminal.picture_shown)
                for key, code in ((DOWN, "5000"), (f2, "3C00")):
                    before = terminal.type_apart(
                        [bytes([byte]) for byte in key], gap=0.06, most=0.12, what="the key",
                        busy="the machine is too busy to send bytes 60 ms apart")
                    self.assertEqual(before + 1, terminal.keys_read(), "one key for %r" % key)
                    self.assertEqual(code, terminal.last_key())

                # Esc alone: shown well within a second (the wait is 150 ms
                # and grows with the gaps seen, to at most 600 ms).
                before = terminal.keys_read()
                terminal.type(ESC)
                seconds = terminal.wait_for(lambda: terminal.keys_read() > before, what="Esc")
                self.assertEqual("011B", terminal.last_key())
                self.assertLess(seconds, 2.0)
                self.quit(terminal)

    def test_reports_of_the_terminal_are_not_keys(self):
        terminal = self.start()
        terminal.wait_for(terminal.picture_shown)
        reports = [
            b"\x1b]11;rgb:0000/0000/0000\x07", b"\x1b]10;rgb:ffff/ffff/ffff\x1b\\",
            b"\x1bP1$r0;1m\x1b\\", b"\x1b_Gi=1;OK\x1b\\", b"\x1b^note\x1b\\",
            b"\x1b[M !!", b"\x1b[M#\xe0\xff", b"\x1b[<0;10;5M", b"\x1b[<0;10;5m",
        ]
        for report in reports:
            with self.subTest(report):
                before = terminal.keys_read()
                shown, _ = terminal.press(report + b"a")
                terminal.pump(0.3)
                self.assertEqual("1E61", shown)
                self.assertEqual(before + 1, terminal.keys_read())
        # A report that arrives in pieces is dropped all the same.
        before = terminal.type_apart(
            [b"\x1b]11;rgb:00", b"00/0000/0000", b"\x07x"], gap=0.03, most=0.1, what="the x",
            busy="the machine is too busy to send the pieces in time")
        self.assertEqual((before + 1, "2D78"), (terminal.keys_read(), terminal.last_key()))
        self.quit(terminal)

    def test_a_burst_beyond_the_key_buffer_arrives_whole(self):
        terminal = self.start()
        terminal.wait_for(terminal.picture_shown)
        terminal.settle()
        mark = len(terminal.raw)
        # Far more keys at once than the 32-key buffer holds, as a paste or
        # a held key on a fast link sends them: the terminal keeps the rest
        # until the program has room, so none is lost and none beeps.
        terminal.type(b"a" * 150 + DOWN * 50)
        terminal.wait_for(lambda: terminal.keys_read() == 200, what="all 200 keys")
        terminal.settle()
        self.assertEqual(200, terminal.keys_read())
        self.assertEqual("5000", terminal.last_key())
        self.assertNotIn(b"\x07", terminal.raw[mark:])
        # Keys typed one by one never beep.
        mark = len(terminal.raw)
        for _ in range(3):
            terminal.press(b"b")
        self.assertNotIn(b"\x07", terminal.raw[mark:])
        self.quit(terminal)

    def test_ctrl_c_flushes_no_output(self):
        # NOFLSH while the program has the terminal: a Ctrl-C (Ctrl-Break)
        # must not throw away picture bytes the renderer counts as shown.
        terminal = self.start()
        terminal.wait_for(terminal.picture_shown)
        self.assertTrue(terminal.modes()[3] & termios.NOFLSH)
        self.assertTrue(terminal.modes()[3] & termios.ISIG, "Ctrl-C stays a signal")
        self.quit(terminal)

    def test_ending_signals_restore_the_terminal(self):
        for name, end in (("SIGTERM", lambda t: os.kill(t.pid, signal.SIGTERM)),
                          ("SIGHUP", lambda t: os.kill(t.pid, signal.SIGHUP)),
                          ("Ctrl-C", lambda t: t.type(CTRL_C))):
            with self.subTest(name):
                terminal = self.start()
                terminal.wait_for(terminal.picture_shown)
                self.assertNotEqual(terminal.original_modes, terminal.modes())
                end(terminal)
                status = terminal.wait_end()
                expected = {"SIGTERM": signal.SIGTERM, "SIGHUP": signal.SIGHUP,
                            "Ctrl-C": signal.SIGINT}[name]
                self.assertTrue(os.WIFSIGNALED(status), status)
                self.assertEqual(expected, os.WTERMSIG(status))
                assert_restored(self, terminal)

    def test_without_colours_normal_inverse_and_underlined(self):
        # The monochrome adapter: no colours; blue on black (01h) is
        # underlined and light blue (09h) bright underlined, as an MDA
        # shows them, which keeps the browser's links visible.
        for environment in ({"NO_COLOR": "1"}, {"TERM": "dumb"}, {"TERM": None},
                            {"TERM": "vt100"}):
            with self.subTest(str(environment)):
                terminal = self.start(**environment)
                terminal.wait_for(terminal.picture_shown)
                for row in range(25):
                    for column in range(80):
                        cell = terminal.cell(row, column)
                        where = "cell %d,%d" % (row, column)
                        self.assertEqual(("default", "default"), (cell.fg, cell.bg), where)
                        underlined = row == 2 and column in (1, 9)
                        self.assertEqual(underlined, cell.underscore, where)
                        self.assertEqual(row == 2 and column == 9, cell.bold, where)
                        # Drawn on a coloured background: inverse.
                        inverse = row in (0, 24) or (row == 3 and column in range(1, 8))
                        self.assertEqual(inverse, cell.reverse, where)
                self.assertEqual(" QUARVEL screen check", terminal.row(0)[:21])
                # What the program sent for its picture: no rendition but
                # normal, inverse, underlined and bright underlined.
                self.assertEqual({b"\x1b[0m", b"\x1b[0;7m", b"\x1b[0;4m", b"\x1b[0;1;4m"},
                                 terminal.renditions())
                self.quit(terminal)

    def test_small_terminal_and_resizing(self):
        notice = "Make the terminal at least 80 x 25"
        terminal = self.start(columns=60, rows=20)
        # Too few rows: the notice at the right end of the title bar.
        terminal.wait_for(lambda: terminal.row(0)[26:60] == notice, what="the notice")
        self.assertEqual(" QUARVEL screen check", terminal.row(0)[:21])
        self.assertEqual("Keys read: 0", terminal.row(7)[:12])
        self.assertTrue(terminal.cell(0, 26).reverse)

        # Grown to full size: everything is drawn again, the notice is gone.
        terminal.resize(80, 25)
        terminal.wait_for(lambda: terminal.cell(24, 79).data == "Z", what="the full picture")
        self.assertEqual("right end", terminal.row(0)[70:79])
        self.assertNotIn("Make the terminal", "\n".join(terminal.screen.display))
        self.assertEqual(" Q Quit", terminal.row(24)[:7])

        # Keys still work after the resize, and shrinking brings the notice.
        self.assertEqual("5000", terminal.press(DOWN)[0])
        terminal.resize(70, 22)
        terminal.wait_for(lambda: terminal.row(0)[36:70] == notice, what="the notice again")
        self.assertEqual("Keys read: 1, last 5000", terminal.row(7)[:23])

        self.quit(terminal)


if __name__ == "__main__":
    unittest.main()

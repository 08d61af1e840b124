"""A program on a real pseudo-terminal, its screen read back through pyte.

What the end-to-end tests of the terminal share: the child runs as the
session leader with the pseudo-terminal as its controlling terminal, and
everything it writes goes through pyte, so that a test reads each cell with
its character and colours, and keeps the raw bytes to see what was sent.
"""

import errno
import fcntl
import os
import re
import select
import signal
import struct
import termios
import time

import pyte

from keys import ESC

# The alternate screen, entered at start and left at the end.
ENTER_ALTERNATE = b"\x1b[?1049h"
LEAVE_ALTERNATE = b"\x1b[?1049l"
SHOW_CURSOR = b"\x1b[?25h"

_RENDITION = re.compile(rb"\x1b\[[0-9;]*m")


def set_size(fd, columns, rows):
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))


def changed_environment(base, changes):
    """A copy of base with changes applied; a value of None removes the name."""
    env = dict(base)
    for name, value in (changes or {}).items():
        if value is None:
            env.pop(name, None)
        else:
            env[name] = value
    return env


class PtyScreen:
    """One program on a pseudo-terminal of the given size."""

    def __init__(self, argv, env, columns=80, rows=25, cwd=None, wait=10.0, encoding=None):
        self.wait = wait
        self.master, self.slave = os.openpty()
        set_size(self.slave, columns, rows)
        # The modes the program found, to compare with what it leaves.
        self.original_modes = termios.tcgetattr(self.slave)
        self.pid = os.fork()
        if self.pid == 0:
            try:
                os.setsid()
                fcntl.ioctl(self.slave, termios.TIOCSCTTY, 0)
                for fd in (0, 1, 2):
                    os.dup2(self.slave, fd)
                os.closerange(3, 256)
                if cwd is not None:
                    os.chdir(cwd)
                os.execve(argv[0], argv, env)
            finally:
                os._exit(127)
        self.screen = pyte.Screen(columns, rows)
        # An 8-bit terminal is read in its own set; pyte's own is UTF-8.
        self.encoding = encoding
        self.stream = pyte.ByteStream(self.screen) if encoding is None else \
            pyte.Stream(self.screen)
        self.raw = bytearray()
        self.status = None

    def pump(self, seconds):
        """Reads what the program writes for at most the given time;
        returns the number of bytes read."""
        deadline = time.monotonic() + seconds
        got = 0
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                return got
            ready, _, _ = select.select([self.master], [], [], left)
            if not ready:
                return got
            try:
                data = os.read(self.master, 65536)
            except OSError as error:
                # The program has ended and its side of the terminal is gone.
                if error.errno == errno.EIO:
                    return got
                raise
            if not data:
                return got
            self.raw.extend(data)
            self.stream.feed(data if self.encoding is None else data.decode(self.encoding))
            got += len(data)

    def settle(self, quiet=0.3, limit=None):
        """Reads until the program has been silent for a while."""
        deadline = time.monotonic() + (self.wait if limit is None else limit)
        while time.monotonic() < deadline:
            if self.pump(quiet) == 0:
                return

    def shown(self):
        return "\n".join(self.screen.display)

    def wait_for(self, condition, what="the screen", seconds=None):
        """Waits until the condition holds; returns the seconds it took.
        The short step keeps that figure close to the program's own time."""
        started = time.monotonic()
        deadline = started + (self.wait if seconds is None else seconds)
        while True:
            if condition():
                return time.monotonic() - started
            if time.monotonic() > deadline:
                raise AssertionError("timed out waiting for %s; the screen shows:\n%s"
                                     % (what, self.shown()))
            self.pump(0.005)

    def type(self, data):
        os.write(self.master, data)

    def row(self, number):
        return self.screen.display[number]

    def cell(self, row, column):
        return self.screen.buffer[row][column]

    def resize(self, columns, rows):
        """The user resizes the window: pyte first, then the terminal's size
        that the program reads."""
        self.screen.resize(rows, columns)
        set_size(self.slave, columns, rows)

    def renditions(self):
        """Every character rendition the program sent since it entered the
        alternate screen."""
        drawn = bytes(self.raw[self.raw.find(ENTER_ALTERNATE):])
        return set(_RENDITION.findall(drawn))

    def ended(self):
        """True once the program has ended (its status is then kept)."""
        if self.status is None:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid == self.pid:
                self.status = status
        return self.status is not None

    def wait_end(self, seconds=None):
        """The program's wait status, once it has ended by itself."""
        deadline = time.monotonic() + (self.wait if seconds is None else seconds)
        while time.monotonic() < deadline:
            if self.ended():
                self.pump(0.1)
                return self.status
            self.pump(0.05)
        raise AssertionError("the program did not end; the screen shows:\n%s" % self.shown())

    def modes(self):
        return termios.tcgetattr(self.slave)

    def close(self):
        if self.status is None:
            try:
                os.kill(self.pid, signal.SIGKILL)
                os.waitpid(self.pid, 0)
            except OSError:
                pass
        os.close(self.master)
        os.close(self.slave)


def leave_with_esc(test, terminal, presses=3, restored=True):
    """Esc until the program ends; it must end with status 0 and, when
    restored, give the terminal back as it found it."""
    for _ in range(presses):
        if terminal.ended():
            break
        terminal.type(ESC)
    status = terminal.status if terminal.ended() else terminal.wait_end()
    test.assertTrue(os.WIFEXITED(status), status)
    test.assertEqual(0, os.WEXITSTATUS(status))
    if restored:
        assert_restored(test, terminal)


def assert_restored(test, terminal):
    """The program gave the terminal back as it found it: the same modes,
    the alternate screen left and the cursor shown again."""
    test.assertEqual(terminal.original_modes, terminal.modes(), "terminal modes given back")
    leave = terminal.raw.rfind(LEAVE_ALTERNATE)
    test.assertGreater(leave, terminal.raw.rfind(ENTER_ALTERNATE), "alternate screen left")
    test.assertIn(SHOW_CURSOR, terminal.raw[leave - 32:], "cursor shown again")

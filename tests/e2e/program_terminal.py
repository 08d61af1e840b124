"""The quarvel binary on a real pseudo-terminal, as a user starts it, and
the test case that the browser's end-to-end tests share.

The terminal is an xterm with colours, read through pyte (pty_screen.py);
the program is a program folder of quarvel_harness.py.
"""

import unittest

import quarvel_harness as harness
from keys import ESC
from pty_screen import PtyScreen, changed_environment, leave_with_esc

# How long a test waits for the screen it expects; the sanitizers slow the
# program down.
WAIT = 30.0 if harness.sanitized() else 15.0


class ProgramTerminal(PtyScreen):
    """The program on a pseudo-terminal (80 x 25 unless told otherwise)."""

    def __init__(self, program, arguments=(), environment=None, columns=80, rows=25,
                 wait=WAIT, encoding=None):
        # A UTF-8 xterm unless the test says otherwise: the locale names the
        # terminal's character set.
        env = program.environment({"TERM": "xterm-256color", "LANG": "C.UTF-8"})
        for name in ("NO_COLOR", "LC_ALL", "LC_CTYPE"):
            env.pop(name, None)
        PtyScreen.__init__(self, [program.binary] + list(arguments),
                           changed_environment(env, environment), columns, rows,
                           cwd=program.folder, wait=wait, encoding=encoding)

    def type(self, data):
        PtyScreen.type(self, data)
        if data == ESC:
            # A lone Esc is told from the start of a sequence by a pause
            # (the program waits 150 ms at least).
            self.pump(0.4)

    def title(self):
        return self.row(0)

    def status_line(self, row=23):
        return self.row(row).rstrip()


def start_terminal(test, program, *arguments, **options):
    """The program on a terminal that the test closes at its end."""
    terminal = ProgramTerminal(program, arguments, **options)
    test.addCleanup(terminal.close)
    return terminal


class TerminalCase(unittest.TestCase):
    """One program folder in a workspace of its own, started on a terminal."""

    workspace_prefix = "quarvel-e2e-"

    def setUp(self):
        if harness.binary() is None:
            self.skipTest("the quarvel binary is not built")
        self.work = harness.Workspace(self.workspace_prefix)
        self.addCleanup(self.work.close)
        self.program = harness.Program(self.work.path("program"))

    def serve(self, export, **options):
        """A server of the export on 127.0.0.1, the program set up to use it."""
        server = harness.FtpServer(export.root, self.work.path("logs"), **options).start()
        self.addCleanup(server.stop)
        self.program.configure(server)
        return server

    def start(self, *arguments, **options):
        return start_terminal(self, self.program, *arguments, **options)

    def leave(self, terminal, **options):
        """Esc until the program ends; it must end with status 0 and give the terminal back."""
        leave_with_esc(self, terminal, **options)

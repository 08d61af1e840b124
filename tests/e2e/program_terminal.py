"""The quarvel binary on a real pseudo-terminal, as a user starts it, and
the test case that the browser's end-to-end tests share.

The terminal is an xterm with colours, read through pyte (pty_screen.py);
the program is a program folder of quarvel_harness.py.
"""

import os
import subprocess
import time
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

    def start_tmux(self, name, config_lines, environment, exported=()):
        """The program in a tmux session of its own (a real terminal between the
        keys and the program), ended by the test's cleanup."""
        return TmuxSession(self, name, config_lines, environment, exported)

    def leave(self, terminal, **options):
        """Esc until the program ends; it must end with status 0 and give the terminal back."""
        leave_with_esc(self, terminal, **options)


class TmuxSession:
    """quarvel in tmux: `pane()` reads the screen as tmux shows it, `send(key)`
    types a key by tmux's name for it, `wait(condition, what)` waits for a
    screen the condition takes.  "ENDED" follows the program's end."""

    # What the program needs of its environment inside the session.
    passed = ("MTCPCFG", "ASAN_OPTIONS", "UBSAN_OPTIONS", "TERM")

    def __init__(self, test, name, config_lines, environment, exported=()):
        config = test.work.path(name + ".conf")
        with open(config, "w") as handle:
            handle.write("".join(line + "\n" for line in config_lines))
        self.tmux = ["tmux", "-L", "%s-%d" % (name, os.getpid()), "-f", config]
        command = "cd %s && ./quarvel; printf ENDED; sleep 60" % test.program.folder
        exports = " ".join("%s='%s'" % (key, environment[key])
                           for key in self.passed + tuple(exported) if key in environment)
        subprocess.run(self.tmux + ["new-session", "-d", "-x", "80", "-y", "25",
                                    "env %s sh -c '%s'" % (exports, command)],
                       check=True, timeout=20, env=dict(os.environ, TMUX=""))
        test.addCleanup(subprocess.run, self.tmux + ["kill-server"], timeout=20,
                        stderr=subprocess.DEVNULL)

    def pane(self):
        done = subprocess.run(self.tmux + ["capture-pane", "-p"], timeout=20,
                              stdout=subprocess.PIPE, check=True)
        return done.stdout.decode("utf-8", "replace").split("\n")

    def send(self, key):
        subprocess.run(self.tmux + ["send-keys", key], check=True, timeout=20)

    def wait(self, condition, what, after=""):
        deadline = time.monotonic() + WAIT
        while not condition(self.pane()):
            if time.monotonic() > deadline:
                raise AssertionError("tmux: no %s%s:\n%s" % (what, after, "\n".join(self.pane())))
            time.sleep(0.05)

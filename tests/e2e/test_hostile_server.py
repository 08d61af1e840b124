#!/usr/bin/python3
"""SYNC and SHOW against servers that misbehave on purpose: one that sends a
listed page without end, one that keeps its answer to QUIT while the user
presses Ctrl-Break.  The real binary, a real FTP server on 127.0.0.1 and
exports made by the project's export builder."""

import os
import signal
import socket
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import quarvel_harness as qh  # noqa: E402
from test_batch import BatchTest, paragraph_pages  # noqa: E402
from keys import CTRL_C, ESC, F5  # noqa: E402
from program_terminal import start_terminal  # noqa: E402

ROUTES = ["/"] + ["/page-%03d" % k for k in range(1, 6)]


class EndlessPageTest(BatchTest):

    def test_an_endless_page_costs_the_offline_copy_nothing(self):
        first = self.small_export("gen1", paragraph_pages(6))
        good = self.serve(first.root)
        program = self.program(server=good)
        self.runOk(program, "SYNC")
        shown = {route: self.runOk(program, "SHOW", route).lines for route in ROUTES}
        good.stop()

        # The next export changes one page; its server sends that page
        # without end.
        pages = paragraph_pages(6)
        pages["page-002.txt"] = qh.page_source("Page 2", "/page-002", ["A new text."])
        second = self.small_export("gen2", pages, generation=first.generation() + 1)
        changed = second.page_file("EN", "/page-002")
        hostile = self.serve(second.root, endless=changed)
        program.configure(server=hostile)

        run = self.runFails(program, "SYNC", timeout=60)
        self.assertEqual(run.errors, ["Error: EN/%s: bad checksum" % changed])
        self.assertLess(run.seconds, 20, run.describe())
        self.assertIn(("ENDLESS", changed), [(e, d.rsplit("/", 1)[-1])
                                             for e, _, d in hostile.events()])
        self.assertStoppedAt(program, second, changed)
        self.assertCacheSound(program, second, "EN")

        # Every other page reads as before, from the hostile server's cache
        # and without any server.
        for route in ROUTES:
            if route == "/page-002":
                continue
            with self.subTest(route=route):
                self.assertEqual(self.runOk(program, "SHOW", route).lines, shown[route])
        run = self.runFails(program, "SHOW", "/page-002", timeout=60)
        self.assertEqual(run.errors, ["Error: EN/%s: bad checksum" % changed])
        self.assertEqual(qh.download_files(program.cached("EN")), [])
        hostile.stop()
        for route in ROUTES:
            if route == "/page-002":
                continue
            with self.subTest(route=route, server=None):
                run = self.runOk(program, "SHOW", route)
                self.assertTrue(run.lines[0].startswith("Offline ("), run.describe())
                self.assertEqual(run.lines[1:], shown[route])

        # A good server of the same export: the cache becomes the export.
        again = self.serve(second.root)
        program.configure(server=again)
        run = self.runOk(program, "SYNC")
        self.assertEqual(run.lines[-1], "EN: export #%d, %d pages, 1 downloaded"
                         % (second.generation(), len(second.page_names("EN"))))
        self.assertCacheEquals(program, second, "EN")


class FrozenServerTest(BatchTest):

    def test_a_frozen_greeting_costs_the_reply_time_out_and_a_short_goodbye(self):
        export = self.small_export("srv", paragraph_pages(3))
        server = self.serve(export.root)
        program = self.program(server=server)
        self.runOk(program, "SYNC")
        page = self.runOk(program, "SHOW", "/page-001").lines
        server.stop()
        # A server that takes the connection and never says a word: the
        # kernel accepts it into the listening queue.
        frozen = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.addCleanup(frozen.close)
        frozen.bind(("127.0.0.1", 0))
        frozen.listen(8)
        program.configure(PORT=frozen.getsockname()[1])
        run = self.runOk(program, "SHOW", "/page-001", timeout=90)
        self.assertEqual(run.lines[0], "Offline (Server does not answer): the pages on the disk")
        self.assertEqual(run.lines[1:], page)
        # The README's 20 seconds for a line of an answer, and at most 2 for
        # the goodbye after it: not a second 20.
        self.assertGreater(run.seconds, 19, run.describe())
        self.assertLess(run.seconds, 26, run.describe())


class CtrlBreakTest(BatchTest):

    def test_ctrl_break_while_the_session_ends_waits_no_longer(self):
        # SYNC checks the export and fetches the pages over one session; its
        # QUIT comes when the work is done, and this server keeps its answer.
        export = self.small_export("srv", paragraph_pages(4))
        stall = 6
        server = self.serve(export.root, stall_quit=stall)
        program = self.program(server=server)
        process = program.start("SYNC")
        self.addCleanup(lambda: process.poll() is None and process.kill())
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline and "QUIT" not in [e for e, _, _ in server.events()]:
            time.sleep(0.05)
        self.assertIn("QUIT", [e for e, _, _ in server.events()], "the session never ended")
        pressed = time.monotonic()
        process.send_signal(signal.SIGINT)
        out, err = process.communicate(timeout=60)
        seconds = time.monotonic() - pressed
        run = qh.Run(["SYNC"], process.returncode, out, err, seconds)
        self.assertSane(run)
        # Not the rest of the QUIT's wait; the pages fetched before it stay,
        # and the work that was done is reported as done.
        self.assertLess(seconds, stall - 2, run.describe())
        self.assertEqual(run.returncode, 0, run.describe())
        self.assertEqual(run.lines[-1], "EN: export #%d, 4 pages, 4 downloaded"
                         % export.generation())
        self.assertEqual(len(server.logins()), 1)
        self.assertCacheEquals(program, export, "EN")

    def test_ctrl_break_between_two_keys_is_forgotten_by_the_next(self):
        export = self.small_export("srv", paragraph_pages(4))
        server = self.serve(export.root)
        program = self.program(server=server)
        terminal = start_terminal(self, program)
        terminal.wait_for(lambda: "export #" in terminal.status_line(), "the first refresh")
        # The key while nothing runs: the stack is started, so it is noted.
        terminal.type(CTRL_C)
        terminal.settle()
        self.assertFalse(terminal.ended(), "Ctrl-C does not end the browser")
        export.set_generation(export.generation() + 1)
        wanted = "export #%d" % export.generation()
        terminal.type(F5)
        terminal.wait_for(lambda: wanted in terminal.status_line()
                          or "Error" in terminal.status_line(), "the refresh of F5")
        self.assertEqual(" 4 pages, export #%d (new)" % export.generation(),
                         terminal.status_line())
        terminal.type(ESC)
        terminal.wait_end()


if __name__ == "__main__":
    unittest.main()

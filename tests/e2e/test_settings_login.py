#!/usr/bin/python3
"""Logins and settings as a user writes them: the real binary with a
QUARVEL.CFG of its own, against a real FTP server on 127.0.0.1.  Any
password logs in, no part of it is ever shown, and a setting that does not
fit stops the start with the key named, before anything is written."""

import os
import shutil
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import quarvel_harness as qh  # noqa: E402
from test_batch import BatchTest, paragraph_pages  # noqa: E402
from test_folder_source import dos_path  # noqa: E402


def parts(secret, shortest=4):
    """Every part of the secret of at least shortest characters, in capitals."""
    secret = secret.upper()
    return {secret[i:j] for i in range(len(secret)) for j in range(i + shortest, len(secret) + 1)}


class LoginTest(BatchTest):

    def test_any_password_logs_in(self):
        export = self.small_export("wiki", paragraph_pages(3))
        pages = len(export.page_names("EN"))
        # Passwords that are reply codes or parts of the server's replies,
        # and one as long as the settings hold.
        passwords = ["2", "22", "331", "230", "220 QUARVEL", "QUARVEL test server ready.",
                     "p" * 63]
        for number, password in enumerate(passwords):
            with self.subTest(password=password):
                server = self.serve(export.root, password=password)
                program = self.program("prog-%d" % number, server=server)
                run = self.runOk(program, "SYNC")
                self.assertEqual(run.lines[-1], "EN: export #1, %d pages, %d downloaded"
                                 % (len(export.index_lines("EN")), pages))
                self.assertTrue(server.logins(), run.describe())
                server.stop()

    def test_no_part_of_the_password_is_shown(self):
        export = self.small_export("wiki", paragraph_pages(2))
        password = "s3cr3tPW"
        # A server that repeats what it was given, cut, in capitals and over
        # two lines.
        server = self.serve(export.root, password=password,
                            refuse_login="530-Wrong: 3cr3tPW, S3CR3TPW|530 Not cr3t, not 3tPW, not s3c")
        program = self.program(server=server)
        run = self.runFails(program, "SYNC")
        self.assertEqual(run.errors, ["Error: Login failed: 530 Not ****, not ****, not s3c"])
        shown = run.out.decode("latin-1").upper()
        for part in parts(password):
            self.assertNotIn(part, shown, run.describe())
        self.assertFalse(os.path.exists(program.language_folder("EN")))


class SettingsTest(BatchTest):

    def test_values_that_do_not_fit_stop_the_start(self):
        export = self.small_export("wiki", paragraph_pages(2))
        server = self.serve(export.root)
        base = dos_path(self.work.path("c"))
        long_cache = base + "\\" + "k" * (80 - len(base) - 1)
        cases = [
            ({"PORT": 99561}, "PORT must be 1 to 65535"),
            ({"PORT": 65557}, "PORT must be 1 to 65535"),
            ({"PORT": 0}, "PORT must be 1 to 65535"),
            ({"PORT": -1}, "PORT must be 1 to 65535"),
            ({"PORT": ""}, "PORT must be 1 to 65535"),
            ({"PASSWORD": "q" * 64}, "PASSWORD is longer than 63 characters"),
            ({"USER": "u" * 64}, "USER is longer than 63 characters"),
            ({"SERVER": "s" * 80}, "SERVER is longer than 79 characters"),
            ({"PATH": "/" + "p" * 79}, "PATH is longer than 79 characters"),
            # Inside the test's folder: a cache cut short would be made there.
            ({"CACHE": long_cache}, "The cache folder is longer than 79 characters: set CACHE"),
            ({"CODEPAGE": 66388}, "CODEPAGE in %s: 437 or 852"),
        ]
        for settings, message in cases:
            with self.subTest(settings=settings):
                program = self.program("prog", server=server, **settings)
                if "%s" in message:
                    message = message % dos_path(program.config_path)
                before = qh.snapshot(self.work.root, skip=("logs",))
                for command in (["SYNC"], ["SHOW", "/"]):
                    run = self.runFails(program, *command)
                    self.assertEqual(run.lines, ["Error: " + message], run.describe())
                self.assertEqual(qh.changes(before, qh.snapshot(self.work.root, skip=("logs",))),
                                 [])
                self.assertEqual(server.logins(), [])
                shutil.rmtree(program.folder)

    def test_a_settings_file_is_read_whole_or_refused(self):
        export = self.small_export("wiki", paragraph_pages(2))
        server = self.serve(export.root)
        program = self.program(server=server)
        with open(program.config_path, "rb") as handle:
            settings = handle.read()
        # Notes above the settings, as a user keeps them; the SERVER line
        # last, where a cut would leave a server of another name.
        lines = [line for line in settings.split(b"\r\n") if line]
        server_line = [line for line in lines if line.startswith(b"SERVER=")][0]
        lines.remove(server_line)
        body = b"\r\n".join(lines + [server_line]) + b"\r\n"
        # At 2048 bytes only the last line feed lies past what the start
        # reads; at 2049 the SERVER line itself is cut.
        for size, fits in ((2047, True), (2048, True), (2049, False), (2100, False)):
            with self.subTest(size=size):
                note = b"; " + b"n" * (size - len(body) - 4) + b"\r\n"
                with open(program.config_path, "wb") as handle:
                    handle.write(note + body)
                self.assertEqual(os.path.getsize(program.config_path), size)
                if fits:
                    self.runOk(program, "SHOW", "/page-001")
                    continue
                before = qh.snapshot(self.work.root, skip=("logs",))
                run = self.runFails(program, "SYNC")
                self.assertEqual(run.lines, ["Error: %s is longer than 2047 bytes"
                                             % dos_path(program.config_path)], run.describe())
                self.assertEqual(qh.changes(before, qh.snapshot(self.work.root, skip=("logs",))),
                                 [])

    def test_a_cache_folder_as_long_as_the_store_keeps(self):
        export = self.small_export("wiki", paragraph_pages(3))
        server = self.serve(export.root)
        program = self.program(server=server)
        # 79 characters in the stand-in's own words: C:, the host path.
        base = dos_path(self.work.path("c"))
        cache = base + "\\" + "k" * (79 - len(base) - 1)
        self.assertEqual(len(cache), 79)
        program.configure(cache=cache)
        run = self.runOk(program, "SYNC")
        self.assertEqual(run.lines[-1], "EN: export #1, %d pages, %d downloaded"
                         % (len(export.index_lines("EN")), len(export.page_names("EN"))))
        host = self.work.path("c", "k" * (79 - len(base) - 1), "EN")
        self.assertEqual(sorted(os.listdir(host)),
                         sorted(export.listed_names("EN") + ["FILES.LST", "WIKI.INI"]))
        self.assertFalse(os.path.exists(program.cache))
        # Nothing went into a folder of a shorter name.
        self.assertEqual(os.listdir(self.work.path("c")), ["k" * (79 - len(base) - 1)])
        self.runOk(program, "SHOW", "/page-001")


if __name__ == "__main__":
    unittest.main()

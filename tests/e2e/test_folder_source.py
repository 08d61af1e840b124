#!/usr/bin/python3
"""The export read from a folder (SOURCE in QUARVEL.CFG) instead of the FTP
server: the real binary, with MTCPCFG unset, reading exports made by the
project's export builder from a folder on drive C: or from the stand-in
PC's drive A:, a host folder that is the disk in the drive (no folder, no
disk)."""

import os
import re
import select
import shutil
import signal
import stat
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import quarvel_harness as qh  # noqa: E402
import test_batch as tb  # noqa: E402
from keys import ENTER, ESC, F2, F5, F6  # noqa: E402
from program_terminal import WAIT, start_terminal  # noqa: E402
from pty_screen import leave_with_esc  # noqa: E402

NOT_READY = "drive not ready (no disk in it?)"


def dos_path(host_path):
    """A host path as the stand-in PC names it on drive C:."""
    return "C:" + host_path.replace("/", "\\")


def error_line(before, path, after=""):
    """The error line of a message about a path: the program keeps 79
    characters of a message, and a path too long for that loses its start."""
    room = 79 - len(before) - len(after)
    if len(path) > room:
        path = "..." + path[len(path) - (room - 3):]
    return "Error: " + before + path + after


class FolderProgram(qh.Program):
    """A program folder whose runs have no TCP/IP stack set up at all."""

    def __init__(self, folder, floppy):
        qh.Program.__init__(self, folder)
        os.remove(self.mtcp)
        self.floppy = floppy

    def environment(self, extra=None):
        env = qh.Program.environment(self, extra)
        env.pop("MTCPCFG", None)
        env["QUARVEL_PC_DRIVE_A"] = self.floppy
        return env


class FolderTest(tb.BatchTest):
    """The disk in drive A: is work/floppy; the export on it is A:\\VELKARRO."""

    def setUp(self):
        tb.BatchTest.setUp(self)
        self.floppy = self.work.path("floppy")

    def program(self, name="prog", source="A:\\VELKARRO", **settings):
        program = FolderProgram(self.work.path(name), self.floppy)
        program.configure(SERVER="ftp.invalid", SOURCE=source, **settings)
        return program

    def on_floppy(self, export):
        """Puts the disk in the drive: the export becomes A:\\VELKARRO."""
        os.makedirs(self.floppy, exist_ok=True)
        target = os.path.join(self.floppy, "VELKARRO")
        os.rename(export.root, target)
        return qh.Export(target)

    def floppy_export(self, pages, languages=("EN",)):
        return self.on_floppy(self.small_export("built", pages, languages))

    def slow_export(self):
        """An export on the floppy whose third listed page is long; the drive
        reads RATE bytes a second, so each chunk of that page takes seconds."""
        export = self.floppy_export(tb.paragraph_pages(5))
        pages = export.page_names("EN")
        slow = pages[2]
        export.relist("EN", slow, export.read("EN", slow) + b"A slow line of text.\n" * 2000)
        return export, pages, slow

    RATE = 400  # bytes a second: a chunk of 2048 bytes takes five seconds

    def assertNoPrompt(self, run):
        text = run.out + run.err
        self.assertNotIn(b"Abort, Retry, Fail?", text, run.describe())
        self.assertNotIn(b"Not ready", text, run.describe())


class FolderSyncTest(FolderTest):

    def test_first_sync_copies_the_export_and_the_next_reads_only_the_descriptor(self):
        export = self.on_floppy(self.demo())
        program = self.program()
        pages = export.page_names("EN")
        index_count = len([line for line in export.index_lines("EN") if line])
        floppy_before = qh.snapshot(self.floppy)

        run = self.runOk(program, "SYNC")
        self.assertEqual(run.lines, [
            "Reading A:\\VELKARRO\\WIKI.INI",
            "Reading the EN index",
        ] + ["Copying %d of %d" % (k, len(pages)) for k in range(1, len(pages) + 1)] + [
            "EN: export #%d, %d pages, %d copied" % (export.generation(), index_count, len(pages)),
        ])
        self.assertCacheEquals(program, export, "EN")
        self.assertEqual(sorted(os.listdir(program.cache)), ["EN", "QUARVEL.LCK"])
        self.assertEqual(qh.changes(floppy_before, qh.snapshot(self.floppy)), [],
                         "the source folder was written to")

        before = qh.snapshot(program.cache)
        run = self.runOk(program, "SYNC")
        self.assertEqual(run.lines, [
            "Reading A:\\VELKARRO\\WIKI.INI",
            "EN: export #%d, %d pages, 0 copied" % (export.generation(), index_count),
        ])
        self.assertEqual(qh.changes(before, qh.snapshot(program.cache)), [],
                         "a current cache was written to")

        # Another language, and the same export in a folder on drive C:.
        run = self.runOk(program, "SYNC", "de")
        self.assertEqual(run.lines[0], "Reading A:\\VELKARRO\\WIKI.INI")
        self.assertCacheEquals(program, export, "DE")
        other = self.program("prog-c", source=dos_path(export.root) + "\\")
        run = self.runOk(other, "SYNC", "HU")
        self.assertEqual(run.lines[0], "Reading %s\\WIKI.INI" % dos_path(export.root))
        self.assertCacheEquals(other, export, "HU")

    def test_an_export_at_the_root_of_the_disk(self):
        built = self.small_export("built", tb.paragraph_pages(3))
        os.rename(built.root, self.floppy)
        export = qh.Export(self.floppy)
        for source in ("A:\\", "a:"):
            with self.subTest(source=source):
                program = self.program("prog-" + source[0], source=source)
                run = self.runOk(program, "SYNC")
                # The path as the user wrote it.
                root = source[0] + ":\\"
                self.assertEqual(run.lines[:3], ["Reading %sWIKI.INI" % root,
                                                 "Reading the EN index", "Copying 1 of 3"])
                self.assertCacheEquals(program, export, "EN")
                os.rename(self.floppy, self.floppy + "-out")
                run = self.runOk(program, "SHOW", "/page-001")
                self.assertEqual(run.lines[0], "Offline (%s: %s): the pages on the disk"
                                 % (root, NOT_READY))
                self.assertNoPrompt(run)
                os.rename(self.floppy + "-out", self.floppy)

    def test_a_new_generation_copies_only_what_changed(self):
        source = qh.write_source(self.work.path("source"), {"EN": tb.paragraph_pages(5)})
        export = self.on_floppy(qh.Export(qh.build_export(source, self.work.path("built"))))
        program = self.program()
        self.runOk(program, "SYNC")
        old = {route: export.page_file("EN", route) for route in tb.FIVE_ROUTES}
        before = qh.snapshot(program.cache)

        tb.change_pages(source)
        qh.build_export(source, export.root)
        self.assertEqual(export.generation(), 2)

        run = self.runOk(program, "SYNC")
        self.assertEqual(run.lines, ["Reading A:\\VELKARRO\\WIKI.INI", "Reading the EN index",
                                     "Copying 1 of 2", "Copying 2 of 2",
                                     "EN: export #2, 5 pages, 2 copied"])
        self.assertCacheEquals(program, export, "EN")
        self.assertOnlyChangedWritten(program, old, before)

    def test_a_damaged_file_in_the_folder_is_refused(self):
        built = self.small_export("built", tb.paragraph_pages(6))
        for label, damage in tb.DAMAGES:
            with self.subTest(label):
                export, pages, bad = self.damaged_copy(built, "src-" + label, damage)
                program = self.program("prog-" + label, source=dos_path(export.root))
                run = self.runFails(program, "SYNC")
                error = error_line("", "%s\\EN\\%s" % (dos_path(export.root), bad), ": bad checksum")
                self.assertEqual(run.lines[-2:], ["Copying 4 of %d" % len(pages), error])
                self.assertStoppedAt(program, export, bad, whole=pages[:3])
                self.assertCacheSound(program, export, "EN")

    def test_a_damaged_index_of_a_new_generation_leaves_the_cached_one(self):
        export = self.floppy_export(tb.paragraph_pages(4))
        program = self.program()
        self.runOk(program, "SYNC")
        synced = program.cached("EN")
        page = self.runOk(program, "SHOW", "/page-002")

        tb.damage_index_of_next_generation(export, synced["INDEX.TXT"])
        run = self.runFails(program, "SYNC")
        self.assertEqual(run.errors, ["Error: A:\\VELKARRO\\EN\\INDEX.TXT: bad checksum"])
        self.assertCacheKept(program, synced)
        run = self.runOk(program, "SHOW", "/page-002")
        self.assertEqual(run.lines[1:], page.lines)
        # The folder was there: the cache was not updated, and the reason
        # is no network trouble.
        self.assertEqual(run.lines[0], "Cache not updated (A:\\VELKARRO\\EN\\INDEX.TXT: bad "
                         "checksum): the pages on the disk")


class FolderErrorTest(FolderTest):

    def test_a_folder_that_is_not_there(self):
        built = self.small_export("built", tb.paragraph_pages(3))
        cases = (
            # No disk in drive A: a clear error, never DOS's question.
            ("no disk", "A:\\VELKARRO", False, "Error: A:\\VELKARRO: " + NOT_READY),
            ("no folder on the disk", "A:\\VELKARRO\\OLD", True,
             "Error: Cannot find the folder A:\\VELKARRO\\OLD"),
            ("no folder on drive C:", dos_path(self.work.path("nothing")), False,
             "Error: Cannot find the folder %s" % dos_path(self.work.path("nothing"))),
            ("no such drive", "Q:\\VELKARRO", False, "Error: Cannot find the folder Q:\\VELKARRO"),
        )
        for label, source, disk_in, error in cases:
            with self.subTest(label):
                if disk_in and not os.path.isdir(self.floppy):
                    qh.copy_export(built.root, os.path.join(self.floppy, "VELKARRO"))
                if not disk_in and os.path.isdir(self.floppy):
                    os.rename(self.floppy, self.floppy + "-out")
                program = self.program("prog-" + label.replace(" ", "-"), source=source)
                for command in (["SYNC"], ["SHOW", "/"]):
                    run = self.runFails(program, *command)
                    self.assertEqual(run.lines, [error])
                    self.assertNoPrompt(run)
                self.assertFalse(os.path.exists(os.path.join(program.cache, "EN", "INDEX.TXT")))
                if os.path.isdir(self.floppy + "-out"):
                    os.rename(self.floppy + "-out", self.floppy)

    def test_a_source_too_long_to_be_kept_whole(self):
        # The setting keeps 79 characters: one that long may have been cut,
        # and a cut path would name some other folder.
        self.assertFalse(os.path.exists(self.floppy))
        for length, works in ((78, True), (79, False), (120, False)):
            with self.subTest(length=length):
                folder = "A:\\" + "\\".join(["VELKARRO"] * 20)
                folder = folder[:length].rstrip("\\")
                folder += "X" * (length - len(folder))
                program = self.program("prog-%d" % length, source=folder)
                run = self.runFails(program, "SYNC")
                if works:
                    # Taken whole: the drive is asked for it (and has no disk).
                    self.assertEqual(run.lines, [error_line("", folder, ": " + NOT_READY)])
                else:
                    self.assertEqual(run.lines, ["Error: The source folder is longer than 78 "
                                                 "characters: shorten SOURCE"])

    def test_a_file_that_cannot_be_read(self):
        export = self.floppy_export(tb.paragraph_pages(4))
        pages = export.page_names("EN")
        bad = pages[2]
        data = export.read("EN", bad)
        # DOS cannot open a folder as a file, whoever runs the program.
        os.remove(export.path("EN", bad))
        os.mkdir(export.path("EN", bad))
        program = self.program()
        run = self.runFails(program, "SYNC")
        self.assertEqual(run.lines[-2:], ["Copying 3 of %d" % len(pages),
                                          "Error: Cannot read A:\\VELKARRO\\EN\\%s" % bad])
        self.assertStoppedAt(program, export, bad)
        self.assertCacheSound(program, export, "EN")

        os.rmdir(export.path("EN", bad))
        run = self.runFails(program, "SYNC")
        self.assertEqual(run.lines[-1], "Error: Cannot find A:\\VELKARRO\\EN\\%s" % bad)
        if os.geteuid() != 0:
            export.write("EN", bad, data)
            os.chmod(export.path("EN", bad), 0)
            run = self.runFails(program, "SYNC")
            self.assertEqual(run.lines[-1], "Error: Cannot read A:\\VELKARRO\\EN\\%s" % bad)
            os.chmod(export.path("EN", bad), stat.S_IRUSR | stat.S_IWUSR)
        export.write("EN", bad, data)
        run = self.runOk(program, "SYNC")
        # The page that failed, and the one after it that the stop left.
        self.assertEqual(run.lines[-1], "EN: export #1, 4 pages, 2 copied")
        self.assertCacheEquals(program, export, "EN")

    def test_a_source_inside_the_cache_is_refused(self):
        export = self.floppy_export(tb.paragraph_pages(3))
        program = self.program()
        self.runOk(program, "SYNC")
        cache = dos_path(program.cache)
        for source in (cache, cache + "\\EN", cache.lower() + "\\.\\EN\\..\\EN",
                       cache.replace("\\", "/") + "/"):
            with self.subTest(source=source):
                program.configure(SOURCE=source)
                before = qh.snapshot(self.work.root, skip=["logs"])
                run = self.runFails(program, "SYNC")
                shown = source[:-1] if source.endswith("\\") else source
                self.assertEqual(run.lines, [error_line("SOURCE ", shown,
                                                        " is inside the cache folder")])
                self.assertEqual(qh.changes(before, qh.snapshot(self.work.root, skip=["logs"])),
                                 [])
        # Beside the cache, or above it, is no conflict.
        program.configure(SOURCE="A:\\VELKARRO")
        self.runOk(program, "SYNC")
        self.assertCacheEquals(program, export, "EN")

    def test_ctrl_break_ends_a_slow_read_at_once(self):
        export, pages, slow = self.slow_export()
        program = self.program()
        process = program.start("SYNC", env={"QUARVEL_PC_DRIVE_A_RATE": str(self.RATE)})
        self.addCleanup(lambda: process.poll() is None and process.kill())
        seen = b""
        deadline = time.monotonic() + 60
        while b"Copying 3 of" not in seen and time.monotonic() < deadline:
            ready, _, _ = select.select([process.stdout], [], [], 0.5)
            if ready:
                chunk = os.read(process.stdout.fileno(), 4096)
                if not chunk:
                    break
                seen += chunk
        self.assertIn(b"Copying 3 of", seen, "the copy never reached the slow page")
        time.sleep(0.3)
        pressed = time.monotonic()
        process.send_signal(signal.SIGINT)
        out, err = process.communicate(timeout=30)
        seconds = time.monotonic() - pressed
        run = qh.Run(["quarvel", "SYNC"], process.returncode, seen + out, err, seconds)
        self.assertSane(run)
        self.assertEqual(run.returncode, 1, run.describe())
        self.assertEqual(run.lines[-2:], ["Copying 3 of %d" % len(pages), "Error: Interrupted"])
        # Not the rest of the read under way, which takes seconds.
        self.assertLess(seconds, 2.0, run.describe())
        self.assertStoppedAt(program, export, slow, whole=pages[:2])

    def test_a_pipe_named_like_an_export_file_is_refused_at_once(self):
        for name in ("EN/P0000002.TXT", "WIKI.INI"):
            with self.subTest(name=name):
                export = self.floppy_export(tb.paragraph_pages(3))
                path = os.path.join(export.root, *name.split("/"))
                os.remove(path)
                # Nobody ever writes into it: opening it would wait for good.
                os.mkfifo(path)
                program = self.program()
                run = self.runFails(program, "SYNC", timeout=20)
                self.assertEqual(run.lines[-1], error_line(
                    "Cannot read ", "A:\\VELKARRO\\" + name.replace("/", "\\")))
                self.assertLess(run.seconds, 10, run.describe())
                self.assertEqual(qh.download_files(program.cached("EN")), [])
                self.assertNotIn("P0000002.TXT", program.cached("EN"))
                shutil.rmtree(self.floppy)
                shutil.rmtree(program.folder)


class FolderShowTest(FolderTest):

    def test_show_reads_an_uncached_page_from_the_folder(self):
        export = self.floppy_export(tb.paragraph_pages(4))
        program = self.program()
        run = self.runOk(program, "SHOW", "/page-002")
        self.assertEqual(run.lines, [
            "Page 2, paragraph 0: the lake, the mill and the club.", "",
            "Page 2, paragraph 1: the lake, the mill and the club.", "",
            "Page 2, paragraph 2: the lake, the mill and the club."])
        name = export.page_file("EN", "/page-002")
        self.assertEqual(sorted(program.cached("EN")),
                         sorted(["WIKI.INI", "FILES.LST", "INDEX.TXT", name]))
        self.assertEqual(program.cached("EN")[name], export.read("EN", name))

        # The disk taken out: the pages on the disk of the PC still show.
        os.rename(self.floppy, self.floppy + "-out")
        offline = "Offline (A:\\VELKARRO: %s): the pages on the disk" % NOT_READY
        again = self.runOk(program, "SHOW", "/page-002")
        self.assertEqual(again.lines, [offline] + run.lines)
        self.assertNoPrompt(again)
        missing = self.runFails(program, "SHOW", "/page-003")
        self.assertEqual(missing.lines, [offline, "Error: A:\\VELKARRO: " + NOT_READY])
        self.assertNoPrompt(missing)


class FolderHostileTest(tb.HostileCase, FolderTest):
    """Exports on a disk that someone meant harm with, or that broke."""

    copy_prefix = "src-"
    index_cut_summary = "EN: export #1, %d pages, 4 copied"

    def hostile_program(self, label, export):
        return self.program("prog-" + label, source=dos_path(export.root))

    def test_names_that_leave_the_language_folder(self):
        payload = b"@echo off\r\necho owned\r\n"

        def listing(name):
            def edit(export):
                # The file the name points to, where it points (it may
                # climb out of the export: it must never be read).
                target = os.path.normpath(os.path.join(export.path("EN"),
                                                       name.replace("\\", "/")))
                if re.match(r"^[A-Za-z0-9_./-]+$", name.replace("\\", "/")):
                    os.makedirs(os.path.dirname(target), exist_ok=True)
                    with open(target, "wb") as handle:
                        handle.write(payload)
                tb.list_extra(export, name, payload)
            return edit

        for k, name in enumerate(("..\\X.TXT", "..\\..\\X.BAT", "CON", "con.txt", "LPT1.TXT",
                                  "C:X.TXT", "A*.TXT", "../X.TXT")):
            with self.subTest(name=name):
                label = "%d-%s" % (k, re.sub(r"[^A-Za-z0-9]", "_", name))
                _, program, runs = self.hostile(label, listing(name), [["SYNC"], ["SYNC"],
                                                                       ["SHOW", "/page-001"]])
                self.assertEqual(runs[2].returncode, 0, runs[2].describe())
                for root, _, files in os.walk(program.cache):
                    for found in files:
                        with open(os.path.join(root, found), "rb") as handle:
                            self.assertNotEqual(handle.read(), payload,
                                                "the payload landed in %s" % root)

    def test_file_list_longer_than_the_buffer(self):
        export, program, runs = self.hostile("list", tb.overfill_list,
                                              [["SYNC"], ["SHOW", "/page-001"]])
        self.assertEqual(runs[0].errors, [error_line("", dos_path(export.root) + "\\EN\\FILES.LST",
                                                     " is longer than 20502 bytes")])
        self.assertFalse(os.path.exists(os.path.join(program.cache, "EN", "INDEX.TXT")))


class FolderBrowserTest(FolderTest):

    def test_esc_stops_a_long_copy_and_the_browser_stays(self):
        # A long page file on a drive that reads it slowly, as a floppy
        # does: the copy is under way when Esc comes.
        export, pages, slow = self.slow_export()
        program = self.program()
        terminal = start_terminal(self, program,
                                  environment={"QUARVEL_PC_DRIVE_A_RATE": str(self.RATE)})
        terminal.wait_for(lambda: "export #" in terminal.status_line(), "the first refresh")
        terminal.type(F6)
        terminal.wait_for(lambda: "Copying 3 of" in terminal.status_line(), "the slow page")
        terminal.pump(0.3)
        # Esc stops the copy, and the browser stays.
        terminal.type(ESC)
        terminal.wait_for(lambda: "Interrupted" in terminal.status_line(), "the stopped copy")
        terminal.pump(1.0)
        self.assertFalse(terminal.ended(), "the browser left")
        self.assertIn("Velkarro", terminal.row(0))
        self.assertStoppedAt(program, export, slow)

    def test_refresh_and_copy_all_read_the_folder(self):
        source = qh.write_source(self.work.path("source"), {
            "EN": tb.paragraph_pages(5),
            "HU": {"home.txt": qh.page_source("Kezdet", "/", ["Itt kezdd."])}})
        export = self.on_floppy(qh.Export(qh.build_export(source, self.work.path("built"))))
        program = self.program()
        terminal = start_terminal(self, program)
        terminal.wait_for(lambda: "export #" in terminal.status_line(), "the first refresh")
        self.assertEqual(" 5 pages, export #1 (new)", terminal.status_line())

        # A page that is not in the cache yet opens from the disk.
        home = export.page_file("EN", "/")
        terminal.type(ENTER)
        terminal.wait_for(lambda: "Start here." in terminal.shown(), "the home page")
        self.assertEqual(program.cached("EN")[home], export.read("EN", home))
        terminal.type(ESC)
        terminal.wait_for(lambda: "Start here." not in terminal.shown(), "the contents")

        terminal.type(F6)
        terminal.wait_for(lambda: "offline" in terminal.status_line(), "the copy of every page")
        self.assertEqual(" Copied 4 pages: every EN page can be read offline",
                         terminal.status_line())
        self.assertCacheEquals(program, export, "EN")

        # F2: the other language, from the disk too.
        terminal.type(F2)
        terminal.wait_for(lambda: "Language: HU" in terminal.status_line(), "the switch")
        self.assertEqual(sorted(program.cached("HU")), ["FILES.LST", "INDEX.TXT", "WIKI.INI"])
        terminal.type(ENTER)
        terminal.wait_for(lambda: "Itt kezdd." in terminal.shown(), "the Hungarian page")
        terminal.type(F2)
        terminal.wait_for(lambda: "Start here." in terminal.shown(), "the English page again")
        terminal.type(ESC)
        terminal.wait_for(lambda: "Start here." not in terminal.shown(), "the contents")

        # A new export on the disk: F5 finds it, F6 copies the new page.
        qh.add_page(source, "page-005", "Page 5", ["The newest page."])
        qh.build_export(source, export.root)
        terminal.type(F5)
        terminal.wait_for(lambda: "export #2" in terminal.status_line(), "the refresh")
        self.assertEqual(" 6 pages, export #2 (new)", terminal.status_line())
        self.assertNotIn(export.page_file("EN", "/page-005"), program.cached("EN"))
        terminal.type(F6)
        terminal.wait_for(lambda: "Copied 1 pages" in terminal.status_line(), "the new page")
        self.assertCacheEquals(program, export, "EN")

        # The disk taken out: F5 says so, the pages still open.
        os.rename(self.floppy, self.floppy + "-out")
        terminal.type(F5)
        terminal.wait_for(lambda: NOT_READY in terminal.status_line(), "the refresh error")
        self.assertEqual(" Error: A:\\VELKARRO: " + NOT_READY, terminal.status_line())
        terminal.type(ENTER)
        terminal.wait_for(lambda: "Start here." in terminal.shown(), "the home page")
        self.assertNotIn("Abort, Retry, Fail?", terminal.shown())
        leave_with_esc(self, terminal, restored=False)


@unittest.skipIf(qh.sanitized(), "heap counts are taken on the plain build")
@unittest.skipUnless(qh.have_valgrind(), "valgrind is not installed")
class FolderMemoryTest(FolderTest):

    def test_sync_allocations_do_not_grow_with_the_pages(self):
        figures = {}
        for count in (3, 60):
            export = self.small_export("src-%d" % count, tb.paragraph_pages(count))
            program = self.program("prog-%d" % count, source=dos_path(export.root))
            figures[count] = self.valgrind(program, "SYNC")
            self.assertCacheEquals(program, export, "EN")
            self.report("SYNC of %d pages from a folder" % count, figures[count])
        self.assertEqual(figures[3][0], figures[60][0])


if __name__ == "__main__":
    unittest.main()

#!/usr/bin/python3
"""The export's files in the forms a server may really write them: the real
binary against a real FTP server on 127.0.0.1, SYNC and SHOW from the
command line and the browser in a real pseudo-terminal.  Whatever the
files say, the cache is as it was after a refusal, or heals at the next
good SYNC, and nothing lands outside it."""

import os
import re
import shutil
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import quarvel_harness as qh  # noqa: E402
from keys import BACKSPACE, DOWN, ENTER, F5, TAB  # noqa: E402
from program_terminal import TerminalCase  # noqa: E402
from test_batch import BatchTest, cut_index_in_a_line, paragraph_pages  # noqa: E402
from test_folder_source import dos_path  # noqa: E402

ROUTES = ["/"] + ["/page-%03d" % k for k in range(1, 4)]


class ExportFilesTest(BatchTest):

    def synced(self, export):
        server = self.serve(export.root)
        program = self.program(server=server)
        return server, program

    def assertSynced(self, run, export, downloaded):
        self.assertEqual(run.lines[-1], "EN: export #%d, %d pages, %d downloaded"
                         % (export.generation(), len(export.index_lines("EN")), downloaded))

    def test_list_fields_in_every_form_the_format_allows(self):
        export = self.small_export("wiki", paragraph_pages(4))
        forms = [b"0x%08X +%d %s", b"+0X%08x %d %s", b"%X +%d %s", b"+%x %d %s"]
        lines = [forms[k % len(forms)] % (crc, size, name.encode())
                 for k, (crc, size, name) in enumerate(export.file_list("EN"))]
        export.write("EN", "FILES.LST", b"\r\n".join(lines) + b"\r\n")
        _, program = self.synced(export)
        run = self.runOk(program, "SYNC")
        self.assertSynced(run, export, len(export.page_names("EN")))
        self.assertCacheEquals(program, export, "EN")
        for route in ROUTES:
            self.runOk(program, "SHOW", route)

    def test_a_list_line_of_the_descriptor_that_does_not_read_is_ignored(self):
        export = self.small_export("wiki", paragraph_pages(4))
        ini = export.wiki_ini()
        self.assertRegex(ini, rb"(?m)^FILES_EN=")
        export.set_wiki_ini(re.sub(rb"(?m)^FILES_EN=.*$", b"FILES_EN=see the list", ini))
        _, program = self.synced(export)
        self.assertSynced(self.runOk(program, "SYNC"), export, len(export.page_names("EN")))
        self.assertCacheEquals(program, export, "EN")
        self.assertSynced(self.runOk(program, "SYNC"), export, 0)

    def test_a_generation_past_32_bits_is_refused(self):
        first = self.small_export("gen7", paragraph_pages(4), generation=7)
        pages = paragraph_pages(4)
        pages["page-001.txt"] = qh.page_source("Page 1", "/page-001", ["A changed text."])
        second = self.small_export("gen8", pages, generation=8)
        served = qh.copy_export(second.root, self.work.path("served"))
        server = self.serve(served.root)
        program = self.program(server=server)

        # Over an empty cache nothing is written but the cache's lock.
        served.set_generation(4294967296)
        run = self.runFails(program, "SYNC")
        self.assertEqual(run.errors, ["Error: GENERATION in WIKI.INI must be 0 to 4294967295"])
        self.assertEqual(os.listdir(program.cache), ["QUARVEL.LCK"])

        # Over generation 7, one that wraps to 7 changes nothing.
        shutil.rmtree(served.root)
        shutil.copytree(first.root, served.root)
        self.runOk(program, "SYNC")
        before = qh.snapshot(program.cache)
        shutil.rmtree(served.root)
        shutil.copytree(second.root, served.root)
        for generation in (4294967303, 99999999999999999999):
            served.set_generation(generation)
            run = self.runFails(program, "SYNC")
            self.assertEqual(run.errors,
                             ["Error: GENERATION in WIKI.INI must be 0 to 4294967295"])
            self.assertEqual(qh.changes(before, qh.snapshot(program.cache)), [])
            run = self.runOk(program, "SHOW", "/page-001")
            self.assertTrue(run.lines[0].startswith("Cache not updated (GENERATION"),
                            run.describe())

        # The next good export heals the cache.
        served.set_generation(8)
        self.assertSynced(self.runOk(program, "SYNC"), served, 1)
        self.assertCacheEquals(program, served, "EN")
        self.assertIn("A changed text.", self.runOk(program, "SHOW", "/page-001").lines)

    def test_a_name_listed_twice_is_counted_once(self):
        export = self.small_export("wiki", paragraph_pages(4))
        listing = export.read("EN", "FILES.LST")
        lines = listing.splitlines(keepends=True)
        # Again at the end, out of order: a page and the index.
        export.write("EN", "FILES.LST", listing + lines[-1] + lines[0])
        _, program = self.synced(export)
        run = self.runOk(program, "SYNC")
        pages = len(set(export.page_names("EN")))
        self.assertEqual(pages, len(export.page_names("EN")) - 1)
        self.assertEqual([line for line in run.lines if line.startswith("Downloading ")],
                         ["Downloading %d of %d" % (k, pages) for k in range(1, pages + 1)])
        self.assertSynced(run, export, pages)
        self.assertCacheEquals(program, export, "EN")

    def test_a_folder_named_like_a_page_is_no_cached_page(self):
        export = self.small_export("wiki", paragraph_pages(4))
        _, program = self.synced(export)
        self.runOk(program, "SYNC")
        name = export.page_file("EN", "/page-002")
        page = os.path.join(program.language_folder("EN"), name)
        os.remove(page)
        os.mkdir(page)
        message = "Error: Cannot write %s" % dos_path(page)
        for command in (["SYNC"], ["SHOW", "/page-002"]):
            run = self.runFails(program, *command)
            self.assertEqual(run.errors, [message])
            self.assertTrue(os.path.isdir(page))
            self.assertEqual(qh.download_files(os.listdir(program.language_folder("EN"))), [])
        # Once the folder is gone, the next SYNC heals the cache.
        os.rmdir(page)
        self.assertSynced(self.runOk(program, "SYNC"), export, 1)
        self.assertCacheEquals(program, export, "EN")


class ExportFilesBrowserTest(TerminalCase):
    workspace_prefix = "quarvel-export-files-"

    def export(self, pages):
        source = qh.write_source(self.work.path("source"), {"EN": pages}, ["EN"])
        return qh.Export(qh.build_export(source, self.work.path("export")))

    def test_a_cut_index_is_said_once(self):
        pages = paragraph_pages(4)
        export = self.export(pages)
        valid = cut_index_in_a_line(export)
        size = len(export.read("EN", "INDEX.TXT"))
        self.serve(export)
        terminal = self.start()
        note = (" EN\\INDEX.TXT has %d bytes, 39999 are read: the contents shows %d pages"
                % (size, valid))
        terminal.wait_for(lambda: terminal.status_line() == note, "the note of the cut index")
        terminal.type(F5)
        terminal.wait_for(lambda: terminal.status_line() == " %d pages, export #1" % valid,
                          "the refresh")
        self.leave(terminal)

    def test_f5_reopens_a_page_that_the_index_does_not_list(self):
        pages = {
            "home.txt": qh.page_source("Home", "/", ["See [[/hidden]] and [[/shown]]."]),
            "hidden.txt": qh.page_source("Hidden", "/hidden", ["A page the contents lacks."]),
            "shown.txt": qh.page_source("Shown", "/shown", ["A page of the contents."]),
        }
        export = self.export(pages)
        hidden = export.page_number("EN", "/hidden")
        index = b"".join(line + b"\n" for line in export.read("EN", "INDEX.TXT").splitlines()
                         if not line.startswith(b"%d\t" % hidden))
        export.relist("EN", "INDEX.TXT", index)

        self.serve(export)
        terminal = self.start()
        terminal.wait_for(lambda: "export #" in terminal.status_line(), "the refresh")
        terminal.type(ENTER)
        terminal.wait_for(lambda: terminal.title().startswith(" Home "), "the home page")
        terminal.type(TAB)
        terminal.wait_for(lambda: terminal.status_line().endswith(" a page"), "the first link")
        terminal.type(ENTER)
        terminal.wait_for(lambda: terminal.title().startswith(" Hidden "), "the hidden page")
        terminal.type(F5)
        terminal.wait_for(lambda: "export #1" in terminal.status_line(), "the refresh")
        terminal.settle()
        self.assertTrue(terminal.title().startswith(" Hidden "), terminal.title())
        # The history is still there.
        terminal.type(BACKSPACE)
        terminal.wait_for(lambda: terminal.title().startswith(" Home "), "the way back")
        self.leave(terminal)

    def test_f5_on_a_changed_page_fetches_it_in_the_session_of_the_refresh(self):
        export = self.export(paragraph_pages(3))
        server = self.serve(export)
        terminal = self.start()
        terminal.wait_for(lambda: "export #1" in terminal.status_line(), "the refresh")
        terminal.type(ENTER)
        terminal.wait_for(lambda: terminal.title().startswith(" Home "), "the home page")
        with open(self.work.path("source", "EN", "home.txt"), "a", encoding="utf-8") as handle:
            handle.write("\nThe ferry runs again.\n")
        qh.build_export(self.work.path("source"), export.root)
        home = "/EN/P%07d.TXT" % export.page_number("EN", "/")
        mark = server.mark()
        terminal.type(F5)
        terminal.wait_for(lambda: "export #2" in terminal.status_line(), "the second refresh")
        terminal.wait_for(lambda: any("The ferry runs again." in row for row in terminal.screen.display),
                          "the new text of the open page")
        # One login for the export's files and the page they changed.
        sessions = server.logins(mark)
        self.assertEqual(len(sessions), 1, server.events()[mark:])
        self.assertIn((sessions[0], home), server.retrieved(mark))
        self.leave(terminal)

    def test_a_key_pressed_on_seeing_the_refresh_is_taken(self):
        # The server answers the first QUIT late: the session must be over
        # before the outcome shows, or the key pressed on seeing it is taken
        # for one typed blind during the transfer, and dropped.
        self.serve(self.export(paragraph_pages(3)), stall_quit=2)
        terminal = self.start()
        terminal.wait_for(lambda: "export #1" in terminal.status_line(), "the refresh")
        self.assertEqual(terminal.status_line(22)[-3:], "1/3")
        terminal.type(DOWN)
        terminal.wait_for(lambda: terminal.status_line(22).endswith("2/3"), "the second entry", 5)
        self.leave(terminal)


if __name__ == "__main__":
    unittest.main()

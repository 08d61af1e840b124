#!/usr/bin/python3
"""The cache on a real disk: power cuts, pages cut short, a full disk,
links, and one login per command.  The real binary, a real FTP server on
127.0.0.1 and exports made by the project's export builder."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import quarvel_harness as qh  # noqa: E402
from test_batch import BatchTest, paragraph_pages  # noqa: E402

STRACE = shutil.which("strace")


def small_file_system(test, kilobytes):
    """A tmpfs of that size, mounted for the test; None where mounting is not allowed."""
    if os.geteuid() != 0 or shutil.which("mount") is None:
        return None
    point = tempfile.mkdtemp(prefix="quarvel-disk-")
    done = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%dk" % kilobytes, "tmpfs", point],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=30)
    if done.returncode != 0:
        os.rmdir(point)
        return None

    def unmount():
        subprocess.run(["umount", point], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=30)
        os.rmdir(point)
    test.addCleanup(unmount)
    return point


def dos_path(path):
    return "C:" + path.replace("/", "\\")


class PowerCutTest(BatchTest):

    @unittest.skipIf(STRACE is None, "strace is not installed")
    def test_every_file_is_committed_before_it_takes_its_name(self):
        export = self.small_export("srv", paragraph_pages(4))
        server = self.serve(export.root)
        program = self.program(server=server)
        trace = self.work.path("trace.log")
        # LeakSanitizer cannot work under ptrace; the other checks can.
        run = program.run("SYNC", wrapper=[STRACE, "-qq", "-f", "-y", "-o", trace, "-e",
                                           "trace=openat,fsync,fdatasync,syncfs,sync,rename,"
                                           "renameat,renameat2,link,linkat"],
                          env={"ASAN_OPTIONS": "exitcode=%d:detect_leaks=0" % qh.SANITIZER_EXIT})
        self.assertSane(run)
        self.assertEqual(run.returncode, 0, run.describe())
        committed = {}
        renamed = []
        with open(trace, encoding="utf-8", errors="replace") as handle:
            for line in handle:
                line = re.sub(r"^\d+\s+", "", line)
                opened = re.match(r'openat\(.*?"([^"]+)", [^)]*O_CREAT.*\) = \d+', line)
                if opened:
                    committed[opened.group(1)] = False
                synced = re.match(r"f(?:data)?sync\(\d+<([^>]+)>\) = 0", line)
                if synced:
                    committed[synced.group(1)] = True
                # A batch's one flush: every file written so far, on the
                # file system of the cache (or on every one), is on the disk.
                flushed = re.match(r"(?:syncfs\(\d+<([^>]+)>\)|sync\(\)) = 0", line)
                if flushed:
                    for path in committed:
                        committed[path] = True
                moved = re.match(r'(?:renameat2|renameat|rename|linkat|link)\('
                                 r'(?:AT_FDCWD(?:<[^>]*>)?, )?"([^"]+)", '
                                 r'(?:AT_FDCWD(?:<[^>]*>)?, )?"([^"]+)".*\) = 0', line)
                if moved:
                    source, target = moved.groups()
                    renamed.append(os.path.basename(target))
                    self.assertTrue(committed.get(source), "%s took its name %s before it was on "
                                    "the disk" % (source, target))
                    committed[target] = committed.get(source)
        # The export files and every page took their names so.
        self.assertEqual(sorted(set(renamed) & set(os.listdir(program.language_folder("EN")))),
                         sorted(export.listed_names("EN") + ["FILES.LST", "WIKI.INI"]))

    def test_pages_cut_short_are_fetched_again_and_never_shown(self):
        export = self.small_export("srv", paragraph_pages(4))
        server = self.serve(export.root)
        program = self.program(server=server)
        self.runOk(program, "SYNC")
        good = self.runOk(program, "SHOW", "/page-002").lines
        # What a power cut leaves on a disk that wrote the names first.
        cut = export.page_file("EN", "/page-002")
        short = export.page_file("EN", "/page-003")
        with open(os.path.join(program.language_folder("EN"), cut), "wb"):
            pass
        with open(os.path.join(program.language_folder("EN"), short), "r+b") as handle:
            handle.truncate(20)

        run = self.runOk(program, "SYNC")
        self.assertEqual(run.lines[-1], "EN: export #%d, 4 pages, 2 downloaded"
                         % export.generation())
        self.assertCacheEquals(program, export, "EN")

        # Offline, a page cut short is not shown; with the server it comes again.
        with open(os.path.join(program.language_folder("EN"), cut), "wb"):
            pass
        server.stop()
        run = self.runFails(program, "SHOW", "/page-002")
        self.assertTrue(run.lines[0].startswith("Offline ("), run.describe())
        self.assertEqual(len(run.lines), 2, run.describe())
        self.assertRegex(run.lines[1], r"^Error: EN\\%s is damaged: Cannot connect to "
                         % re.escape(cut))
        again = self.serve(export.root)
        program.configure(server=again)
        self.assertEqual(self.runOk(program, "SHOW", "/page-002").lines, good)
        self.assertCacheEquals(program, export, "EN")


class FullDiskTest(BatchTest):

    def test_a_listed_size_past_the_free_space_is_refused_at_once(self):
        export = self.small_export("srv", paragraph_pages(4))
        huge = export.page_file("EN", "/page-002")
        listing = export.read("EN", "FILES.LST").decode("latin-1")
        listing = re.sub(r"(?m)^([0-9A-F]{8}) \d+ %s" % huge, r"\g<1> 4294967295 %s" % huge,
                         listing)
        export.write("EN", "FILES.LST", listing.encode("latin-1"))
        server = self.serve(export.root, endless=huge)
        program = self.program(server=server)
        run = self.runFails(program, "SYNC", timeout=30)
        self.assertEqual(run.errors, ["Error: Disk full?"])
        self.assertLess(run.seconds, 15, run.describe())
        self.assertNotIn("/EN/" + huge, [path for _, path in server.retrieved()])
        self.assertEqual(qh.download_files(program.cached("EN")), [])
        self.assertNotIn(huge, program.cached("EN"))

    def test_a_small_disk_takes_what_fits_and_says_what_happened(self):
        disk = small_file_system(self, 128)
        if disk is None:
            self.skipTest("no tmpfs can be mounted here (needs root)")
        pages = paragraph_pages(3)
        pages["big.txt"] = qh.page_source("Big", "/big", ["```"] + ["%05d %s" % (k, "b" * 70)
                                                                    for k in range(2000)] + ["```"])
        export = self.small_export("srv", pages)
        big = export.page_file("EN", "/big")
        self.assertGreater(os.path.getsize(export.path("EN", big)), 128 * 1024)
        server = self.serve(export.root)
        cache = os.path.join(disk, "CACHE")
        program = self.program(server=server, CACHE=dos_path(cache))
        mark = server.mark()
        run = self.runFails(program, "SYNC")
        self.assertEqual(run.errors, ["Error: Disk full?"])
        self.assertNotIn("/EN/" + big, [path for _, path in server.retrieved(mark)])
        cached = sorted(os.listdir(os.path.join(cache, "EN")))
        self.assertEqual(qh.download_files(cached), [])
        self.assertNotIn(big, cached)
        home = self.runOk(program, "SHOW", "/").lines
        self.assertEqual(home, ["Start here."])

        # A new export whose files do not fit: the server answered, the disk
        # is full, and SHOW says so rather than that it is offline.
        filler = os.path.join(disk, "FILLER")
        with open(filler, "wb", buffering=0) as handle:
            try:
                while True:
                    handle.write(b"f" * 4096)
            except OSError:
                pass
        export.set_generation(export.generation() + 1)
        run = self.runOk(program, "SHOW", "/")
        self.assertEqual(run.lines[0], "Cache not updated (Disk full?): the pages on the disk")
        self.assertEqual(run.lines[1:], home)
        # Room again: the next SYNC brings the new export, and all but the
        # page that can never fit.
        os.remove(filler)
        run = self.runFails(program, "SYNC")
        self.assertEqual(run.errors, ["Error: Disk full?"])
        with open(os.path.join(cache, "EN", "WIKI.INI"), "rb") as handle:
            self.assertEqual(handle.read(), export.wiki_ini())
        listed = {name: (crc, size) for crc, size, name in export.file_list("EN")}
        for name in os.listdir(os.path.join(cache, "EN")):
            if name in listed:
                with open(os.path.join(cache, "EN", name), "rb") as handle:
                    data = handle.read()
                self.assertEqual((qh.crc32(data), len(data)), listed[name], name)


class LinkTest(BatchTest):

    def test_links_in_the_cache_are_replaced_never_written_through(self):
        export = self.small_export("srv", paragraph_pages(4))
        server = self.serve(export.root)
        program = self.program(server=server)
        self.runOk(program, "SYNC")
        outside = self.work.folder("outside")
        victims = {}
        for name in ("victim.txt", "page.txt", "list.txt"):
            victims[name] = os.path.join(outside, name)
            with open(victims[name], "wb") as handle:
                handle.write(b"not the program's: " + name.encode())
        before = qh.snapshot(outside)
        folder = program.language_folder("EN")
        page = export.page_file("EN", "/page-001")
        os.remove(os.path.join(folder, page))
        os.symlink(victims["page.txt"], os.path.join(folder, page))
        os.symlink(victims["victim.txt"], os.path.join(folder, "_NEW.TMP"))
        os.symlink(victims["victim.txt"], os.path.join(folder, "_NEW0000.TMP"))
        os.symlink(victims["list.txt"], os.path.join(folder, "FILES.NEW"))
        os.symlink(os.path.join(outside, "made-by-a-link.txt"), os.path.join(folder, "WIKI.NEW"))

        export.set_generation(export.generation() + 1)
        run = self.runOk(program, "SYNC")
        self.assertEqual(run.lines[-1], "EN: export #%d, 4 pages, 1 downloaded"
                         % export.generation())
        self.assertEqual(qh.changes(before, qh.snapshot(outside)), [])
        self.assertCacheEquals(program, export, "EN")
        for name in os.listdir(folder):
            self.assertFalse(os.path.islink(os.path.join(folder, name)), name)


class SessionTest(BatchTest):

    def test_sync_and_show_log_in_once(self):
        export = self.small_export("srv", paragraph_pages(4))
        server = self.serve(export.root)
        program = self.program(server=server)
        run = self.runOk(program, "SYNC")
        self.assertEqual(run.lines.count("Connecting to 127.0.0.1"), 1, run.describe())
        self.assertEqual(len(server.logins()), 1, server.events())
        self.assertEqual(len(server.retrieved()), 3 + 4)

        # SHOW of a page that is not in the cache: the export and the page
        # over one login too.
        export.set_generation(export.generation() + 1)
        os.remove(os.path.join(program.language_folder("EN"), export.page_file("EN", "/")))
        mark = server.mark()
        self.assertEqual(self.runOk(program, "SHOW", "/").lines, ["Start here."])
        self.assertEqual(len(server.logins(mark)), 1, server.events()[mark:])


if __name__ == "__main__":
    unittest.main()

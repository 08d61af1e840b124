#!/usr/bin/python3
"""SYNC and SHOW, run as a user runs them: the real binary in a program
folder of its own, against a real FTP server on 127.0.0.1, with exports made
by the project's export builder."""

import os
import random
import re
import shutil
import signal
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import quarvel_harness as qh  # noqa: E402

USAGE = [
    "QUARVEL 0.2.0 - the Velkarro wiki, read on DOS",
    "",
    "QUARVEL                   browse the wiki",
    "QUARVEL SYNC [lang]       download every page, to read them offline",
    "QUARVEL SHOW route [lang] print a page (QUARVEL SHOW /dos/zorda > PRN)",
    "QUARVEL CHECK [lang]      read every cached page, fetch the damaged again",
    "",
    "The settings are in QUARVEL.CFG next to QUARVEL.EXE.",
]

# What a broken transfer may say, depending on where the server went away.
TRANSFER_ERRORS = (
    "Error: Server closed the connection",
    "Error: Connection error",
    "Error: Data connection error",
    "Error: Data connection failed",
    "Error: Server does not answer",
)

EXPORT_FILES = ("WIKI.INI", "FILES.LST")


def paragraph_pages(count, lines=3, tag=""):
    """A home page and count more, each with a few distinct paragraphs."""
    pages = {"home.txt": qh.page_source("Home", "/", ["Start here%s." % tag])}
    for k in range(1, count):
        body = []
        for line in range(lines):
            body += ["Page %d%s, paragraph %d: the lake, the mill and the club." % (k, tag, line), ""]
        pages["page-%03d.txt" % k] = qh.page_source("Page %d" % k, "/page-%03d" % k, body)
    return pages


def change_pages(source, new_page="page-005", new_title="Page 5"):
    """The next generation of a source of paragraph_pages: page 1 changed,
    page 2 removed, a new page added."""
    os.remove(os.path.join(source, "EN", "page-002.txt"))
    with open(os.path.join(source, "EN", "page-001.txt"), "a", encoding="utf-8") as handle:
        handle.write("\nA new paragraph about the ferry.\n")
    qh.add_page(source, new_page, new_title, ["The newest page."])


# The routes of paragraph_pages(5), and those that change_pages leaves alone.
FIVE_ROUTES = ("/", "/page-001", "/page-002", "/page-003", "/page-004")
KEPT_ROUTES = ("/", "/page-003", "/page-004")


def flip_a_byte(data):
    return data[:20] + bytes([data[20] ^ 0x20]) + data[21:]


# The ways a file can come to disagree with its line in FILES.LST.
DAMAGES = (("one byte changed", flip_a_byte),
           ("one byte short", lambda data: data[:-1]),
           ("one byte more", lambda data: data + b"\n"))


def damage_index_of_next_generation(export, index):
    """A new generation whose INDEX.TXT was damaged on its way to the
    server: FILES.LST still lists the right size and CRC-32."""
    export.set_generation(export.generation() + 1)
    damaged = bytearray(index)
    damaged[5] ^= 0x01
    export.write("EN", "INDEX.TXT", bytes(damaged))


def cut_index_in_a_line(export):
    """Fills the EN index past the 39999 bytes the reader keeps, so that the
    cut falls inside a line's route; returns the count of whole lines."""
    index = export.read("EN", "INDEX.TXT")
    # The filler lines name a page that the list has: a list that lacks a
    # page of the index is refused.
    listed = export.page_number("EN", "/page-002")
    filler = b"%d\t0\t1\t1700000000\tEN\t/filler-%04d\tA filler page with a long title, " \
             b"long enough to keep the count of lines low %04d\n"
    k = 0
    while len(index) + len(filler % (listed, k, k)) < 39960:
        index += filler % (listed, k, k)
        k += 1
    valid_lines = len(index.splitlines())
    # The 39999 bytes that the reader keeps end inside this line's route.
    head = b"2000\t0\t1\t1700000000\tEN\t/"
    index += head + b"r" * (39999 - len(index) - len(head) + 20) + b"\tCut\n"
    index += b"2001\t0\t1\t1700000000\tEN\t/after\tAfter the cut\n"
    assert len(index) > 40000
    export.relist("EN", "INDEX.TXT", index)
    return valid_lines


def overfill_list(export):
    """Lengthens the EN FILES.LST past the 20502 bytes the reader takes."""
    listing = export.read("EN", "FILES.LST")
    entries = len(listing)
    k = 0
    while len(listing) <= 20503 + 400:
        listing += b"%08X %d P%07d.TXT\n" % (k, 100 + k, 9000 + k)
        k += 1
    assert len(listing) > entries
    export.write("EN", "FILES.LST", listing)


def preformatted(rows):
    """A body whose page lines are exactly ' ' + each row (a preformatted block)."""
    return ["```"] + list(rows) + ["```"]


class BatchTest(unittest.TestCase):
    maxDiff = None

    def setUp(self):
        if qh.binary() is None:
            self.skipTest("no quarvel binary (set QUARVEL_BIN)")
        self.work = qh.Workspace()
        self.addCleanup(self.work.close)
        self.logs = self.work.folder("logs")

    # -- set-up helpers

    def serve(self, root, **options):
        server = qh.FtpServer(root, self.logs, **options)
        self.addCleanup(server.stop)
        return server.start()

    def program(self, name="prog", server=None, **settings):
        program = qh.Program(self.work.path(name))
        program.configure(server=server, **settings)
        return program

    def small_export(self, name, pages, languages=("EN",), generation=None):
        """Builds a small wiki source ({language: pages}) into work/name."""
        if not isinstance(pages, dict) or not all(code.isupper() for code in pages):
            pages = {languages[0]: pages}
        source = qh.write_source(self.work.path(name + "-source"), pages, list(languages))
        return qh.Export(qh.build_export(source, self.work.path(name), generation))

    def demo(self, name="srv"):
        return qh.copy_export(qh.demo_export(), self.work.path(name))

    def damaged_copy(self, built, name, damage):
        """A copy of the export with its fourth page file damaged: the
        export, its page files and the damaged one."""
        export = qh.copy_export(built.root, self.work.path(name))
        pages = export.page_names("EN")
        bad = pages[3]
        export.write("EN", bad, damage(export.read("EN", bad)))
        return export, pages, bad

    # -- checks

    def assertSane(self, run):
        """Ended by itself with 0 or 1, no sanitizer report, DOS line ends only."""
        self.assertIn(run.returncode, (0, 1), run.describe())
        self.assertFalse(run.sanitizer_report(), run.describe())
        self.assertNotRegex(run.out, rb"(?<!\r)\n", "a line end without CR\n" + run.describe())
        if run.out:
            self.assertTrue(run.out.endswith(b"\r\n"), run.describe())

    def runOk(self, program, *args, **options):
        run = program.run(*args, **options)
        self.assertSane(run)
        self.assertEqual(run.returncode, 0, run.describe())
        return run

    def runFails(self, program, *args, **options):
        run = program.run(*args, **options)
        self.assertSane(run)
        self.assertEqual(run.returncode, 1, run.describe())
        return run

    def assertCacheEquals(self, program, export, language, extra=()):
        """The language's cache folder holds the export's files, byte for byte."""
        cached = program.cached(language)
        wanted = {name: export.read(language, name) for name in os.listdir(export.path(language))}
        wanted["WIKI.INI"] = export.wiki_ini()
        for name in extra:
            wanted[name] = cached.get(name)
        self.assertEqual(sorted(cached), sorted(wanted))
        for name in wanted:
            self.assertEqual(cached[name], wanted[name], "%s differs from the export" % name)

    def assertStoppedAt(self, program, export, stopped, whole=()):
        """A transfer that stopped at the file named left none of it and no
        temporary file in the cache; the files in whole are as the export has them."""
        cached = program.cached("EN")
        self.assertNotIn(stopped, cached)
        self.assertEqual(qh.download_files(cached), [])
        for name in whole:
            self.assertEqual(cached[name], export.read("EN", name))

    def assertCacheKept(self, program, before):
        """A refused refresh left the cached index and descriptor (of the
        files before, as cached() gave them) and no temporary file."""
        cached = program.cached("EN")
        self.assertEqual(cached["INDEX.TXT"], before["INDEX.TXT"])
        self.assertEqual(cached["WIKI.INI"], before["WIKI.INI"])
        self.assertEqual(qh.download_files(cached), [])

    def assertOnlyChangedWritten(self, program, old, before):
        """After change_pages: the removed page is gone from the cache and
        the pages left alone were not written again (old is their files,
        before the cache's snapshot).  Returns the cache's snapshot."""
        self.assertNotIn(old["/page-002"], program.cached("EN"))
        after = qh.snapshot(program.cache)
        for route in KEPT_ROUTES:
            name = os.path.join("EN", old[route])
            self.assertEqual(after[name], before[name], "%s was written again" % route)
        return after

    def valgrind(self, program, *args):
        """The allocation figures of a run under valgrind, which must be clean."""
        run = program.run(*args, timeout=600, wrapper=[
            "valgrind", "--tool=memcheck", "--error-exitcode=99", "--child-silent-after-fork=yes"])
        self.assertEqual(run.returncode, 0, run.describe())
        self.assertRegex(run.err, rb"ERROR SUMMARY: 0 errors", run.describe())
        figures = qh.valgrind_allocations(run.err)
        self.assertIsNotNone(figures, run.describe())
        return figures

    def report(self, what, figures):
        sys.stderr.write("\n  %s: %d allocs, %d frees, %d bytes allocated\n"
                         % ((what,) + figures))

    def assertCacheSound(self, program, export, language):
        """Every page or index in the cache is whole: its size and CRC-32 are those listed."""
        listed = {name: (crc, size) for crc, size, name in export.file_list(language)}
        for name, data in program.cached(language).items():
            self.assertEqual(qh.download_files([name]), [], "a download file was left behind")
            if name in EXPORT_FILES:
                continue
            self.assertIn(name, listed, "%s is in the cache but not in the export" % name)
            self.assertEqual((qh.crc32(data), len(data)), listed[name],
                             "%s in the cache is not the listed file" % name)


# ---------------------------------------------------------------- SYNC

class SyncTest(BatchTest):

    def test_first_sync_fetches_everything_and_the_next_only_the_descriptor(self):
        export = self.demo()
        server = self.serve(export.root)
        program = self.program(server=server)
        pages = export.page_names("EN")
        index_count = len([line for line in export.index_lines("EN") if line])

        run = self.runOk(program, "SYNC")
        self.assertEqual(run.lines, [
            "Resolving 127.0.0.1",
            "Connecting to 127.0.0.1",
            "Reading WIKI.INI",
            "Reading the EN index",
        ] + ["Downloading %d of %d" % (k, len(pages)) for k in range(1, len(pages) + 1)] + [
            "EN: export #%d, %d pages, %d downloaded" % (export.generation(), index_count,
                                                         len(pages)),
        ])
        # One session for the export files and all the pages.
        sessions = server.logins()
        self.assertEqual(len(sessions), 1, server.events())
        retrieved = server.retrieved()
        self.assertEqual([path for session, path in retrieved if session == sessions[0]],
                         ["/WIKI.INI", "/EN/FILES.LST", "/EN/INDEX.TXT"] +
                         ["/EN/" + name for name in pages])
        self.assertEqual(len(server.sent()), len(retrieved))
        self.assertCacheEquals(program, export, "EN")
        self.assertEqual(sorted(os.listdir(program.cache)), ["EN", "QUARVEL.LCK"])

        before = qh.snapshot(program.cache)
        mark = server.mark()
        run = self.runOk(program, "SYNC")
        self.assertEqual(run.lines, [
            "Resolving 127.0.0.1",
            "Connecting to 127.0.0.1",
            "Reading WIKI.INI",
            "EN: export #%d, %d pages, 0 downloaded" % (export.generation(), index_count),
        ])
        self.assertEqual([path for _, path in server.retrieved(mark)], ["/WIKI.INI"])
        self.assertEqual(len(server.logins(mark)), 1)
        self.assertEqual(qh.changes(before, qh.snapshot(program.cache)), [],
                         "a current cache was written to")

    def test_new_export_deletes_exactly_the_stale_files(self):
        pages = paragraph_pages(5)
        source = qh.write_source(self.work.path("source"), {"EN": pages})
        export = qh.Export(qh.build_export(source, self.work.path("srv")))
        server = self.serve(export.root)
        program = self.program(server=server)
        self.runOk(program, "SYNC")
        old = {route: export.page_file("EN", route) for route in FIVE_ROUTES}
        # A file of the user's own that no list names stays.
        with open(os.path.join(program.language_folder("EN"), "NOTES.TXT"), "wb") as handle:
            handle.write(b"my notes\r\n")
        before = qh.snapshot(program.cache)

        change_pages(source)
        qh.build_export(source, export.root)
        self.assertEqual(export.generation(), 2)
        added = export.page_file("EN", "/page-005")

        mark = server.mark()
        run = self.runOk(program, "SYNC")
        self.assertEqual(run.lines[-1], "EN: export #2, 5 pages, 2 downloaded")
        sessions = server.logins(mark)
        self.assertEqual(len(sessions), 1)
        self.assertEqual([path for session, path in server.retrieved(mark)
                          if session == sessions[0]][3:],
                         sorted(["/EN/" + old["/page-001"], "/EN/" + added]))
        self.assertCacheEquals(program, export, "EN", extra=["NOTES.TXT"])
        after = self.assertOnlyChangedWritten(program, old, before)
        self.assertEqual(after[os.path.join("EN", "NOTES.TXT")],
                         before[os.path.join("EN", "NOTES.TXT")])

    def test_a_page_that_does_not_match_its_line_is_refused(self):
        built = self.small_export("built", paragraph_pages(6))
        for label, damage in DAMAGES:
            with self.subTest(label):
                export, pages, bad = self.damaged_copy(built, "srv-" + label, damage)
                server = self.serve(export.root)
                program = self.program("prog-" + label, server=server)
                run = self.runFails(program, "SYNC")
                self.assertEqual(run.errors, ["Error: EN/%s: bad checksum" % bad])
                self.assertEqual(run.lines[-2:], ["Downloading 4 of %d" % len(pages),
                                                  "Error: EN/%s: bad checksum" % bad])
                self.assertStoppedAt(program, export, bad, whole=pages[:3])
                self.assertCacheSound(program, export, "EN")
                server.stop()

    def test_a_bad_index_on_the_server_leaves_the_cached_one(self):
        export = self.small_export("srv", paragraph_pages(4))
        server = self.serve(export.root)
        program = self.program(server=server)
        self.runOk(program, "SYNC")
        synced = program.cached("EN")

        damage_index_of_next_generation(export, synced["INDEX.TXT"])
        run = self.runFails(program, "SYNC")
        self.assertEqual(run.errors, ["Error: EN/INDEX.TXT: bad checksum"])
        self.assertCacheKept(program, synced)

        export.write("EN", "INDEX.TXT", synced["INDEX.TXT"])
        run = self.runOk(program, "SYNC")
        self.assertEqual(run.lines[-1], "EN: export #%d, 4 pages, 0 downloaded"
                         % export.generation())
        self.assertCacheEquals(program, export, "EN")

    def test_server_dying_in_the_middle_of_a_sync(self):
        # Pages of some size, so that half of one is a real partial file.
        pages = {"home.txt": qh.page_source("Home", "/", ["Start."])}
        for k in range(1, 8):
            rows = ["%d.%03d the weather by the lake, logged every evening" % (k, row)
                    for row in range(120)]
            pages["log-%d.txt" % k] = qh.page_source("Log %d" % k, "/log-%d" % k,
                                                     preformatted(rows))
        built = self.small_export("built", pages)
        total = len(built.page_names("EN"))
        # RETR 1 to 3 are WIKI.INI, FILES.LST and INDEX.TXT; then the pages.
        for die_in, whole_pages in ((3, 0), (7, 3)):
            with self.subTest(die_in_retr=die_in):
                export = qh.copy_export(built.root, self.work.path("srv-%d" % die_in))
                server = self.serve(export.root, die_in_retr=die_in)
                program = self.program("prog-%d" % die_in, server=server)
                run = self.runFails(program, "SYNC", timeout=180)
                self.assertTrue(server.wait_end(), "the server was told to die")
                self.assertEqual(len(run.errors), 1, run.describe())
                self.assertEqual(run.lines[-1], run.errors[0])
                self.assertIn(run.errors[0], TRANSFER_ERRORS)
                self.assertNotRegex(run.out, rb"downloaded")
                self.assertCacheSound(program, export, "EN")
                cached = program.cached("EN")
                self.assertEqual(len([name for name in cached if name.startswith("P")]),
                                 whole_pages, sorted(cached))
                if die_in == 3:
                    # Nothing of the new export counts until its index is in.
                    self.assertNotIn("WIKI.INI", cached)

                # The server back, on a port of its own: the dead one's port
                # may meanwhile be taken by a connection of another test.
                again = self.serve(export.root)
                program.configure(server=again)
                run = self.runOk(program, "SYNC")
                self.assertEqual(run.lines[-1], "EN: export #1, %d pages, %d downloaded"
                                 % (total, total - whole_pages))
                self.assertCacheEquals(program, export, "EN")
                again.stop()


# ---------------------------------------------------------------- SHOW

GLYPH_PAGE = (b"TITLE=Glyphs and letters\nURL=\nL=1 #1\n\n" + b"\n".join([
    b"  Item\xe2\x96\xba  ",
    "\u2022 \u2192 \u2190 \u2191 \u2193 \u25b2 \u25bc \u25c4 \u2194 \u25b6 \u25c0".encode(),
    b"\x01bBold\x010 and \x021\x03Home\x04 link",
    b"     ",
    b"",
    "F\u0151 utca, Gr\u00f6\u00dfe".encode(),
    b"tab\there\x01",
    b"end",
]) + b"\n")

GLYPH_TEXT = {
    437: [b"  Item>", b"* > < ^ v ^ v < - > <", b"Bold and Home link", b"", b"",
          b"F\x94 utca, Gr\x94\xe1e", b"tab here", b"end"],
    852: [b"  Item>", b"* > < ^ v ^ v < - > <", b"Bold and Home link", b"", b"",
          b"F\x8b utca, Gr\x94\xe1e", b"tab here", b"end"],
}


class CtrlBreakTest(BatchTest):
    """Ctrl-C (SIGINT here) at any moment of a batch command ends it by
    itself, with 0 or 1, never by the signal: before the network starts,
    while it runs, after the summary line."""

    @staticmethod
    def wait_for_handler(process):
        """Until the program has taken SIGINT: before that the host is still
        loading it (the sanitizers' start takes milliseconds), and a signal
        then ends any program."""
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and process.poll() is None:
            try:
                with open("/proc/%d/status" % process.pid) as status:
                    caught = [line for line in status if line.startswith("SigCgt:")]
            except OSError:
                return
            if caught and int(caught[0].split()[1], 16) & (1 << (signal.SIGINT - 1)):
                return
            time.sleep(0.0002)

    def interrupted_run(self, program, delay, *args):
        process = program.start(*args)
        self.addCleanup(lambda: process.poll() is None and process.kill())
        self.wait_for_handler(process)
        time.sleep(delay)
        process.send_signal(signal.SIGINT)
        out, err = process.communicate(timeout=60)
        return qh.Run(["quarvel"] + list(args), process.returncode, out, err, delay)

    def test_ctrl_c_at_any_moment_ends_the_command_with_its_status(self):
        export = self.small_export("wiki", paragraph_pages(12))
        server = self.serve(export.root)
        program = self.program(server=server)
        self.runOk(program, "SYNC")
        picker = random.Random(20270105)
        for attempt in range(24):
            delay = picker.choice((0.0, 0.0005, 0.001, 0.002, 0.004)) + picker.random() * 0.03
            args = picker.choice((("SYNC",), ("SHOW", "/page-003")))
            with self.subTest(attempt=attempt, delay=delay, args=args):
                run = self.interrupted_run(program, delay, *args)
                self.assertSane(run)
                if run.returncode == 1:
                    self.assertTrue(run.lines and run.lines[-1] == "Error: Interrupted",
                                    run.describe())
                self.assertCacheSound(program, export, "EN")
        # Whatever the key stopped, the next SYNC makes the cache the export.
        self.runOk(program, "SYNC")
        self.assertCacheEquals(program, export, "EN")

    def test_ctrl_c_after_the_summary_line_leaves_the_status_of_the_work(self):
        export = self.small_export("wiki", paragraph_pages(3))
        server = self.serve(export.root)
        program = self.program(server=server)
        for attempt in range(5):
            with self.subTest(attempt=attempt):
                process = program.start("SYNC")
                self.addCleanup(lambda: process.poll() is None and process.kill())
                seen = b""
                deadline = time.monotonic() + 30
                while b"pages, " not in seen and time.monotonic() < deadline:
                    chunk = os.read(process.stdout.fileno(), 4096)
                    if not chunk:
                        break
                    seen += chunk
                process.send_signal(signal.SIGINT)
                out, err = process.communicate(timeout=30)
                run = qh.Run(["quarvel", "SYNC"], process.returncode, seen + out, err, 0)
                self.assertIn(b"EN: export #1, 3 pages", run.out, run.describe())
                self.assertSane(run)
                self.assertEqual(run.returncode, 0, run.describe())


class CheckTest(BatchTest):
    """CHECK reads every cached file whole, as SYNC does not, and fetches
    again what differs from its line."""

    def test_check_finds_what_the_sizes_hide(self):
        export = self.small_export("wiki", paragraph_pages(8))
        server = self.serve(export.root)
        program = self.program(server=server)
        self.runOk(program, "SYNC")
        run = self.runOk(program, "CHECK")
        self.assertEqual(run.lines[-1], "EN: 8 pages checked, 0 damaged")
        folder = program.language_folder("EN")
        damaged = [export.page_file("EN", route) for route in ("/page-002", "/page-005")]
        for name in damaged:
            path = os.path.join(folder, name)
            with open(path, "r+b") as handle:
                data = bytearray(handle.read())
                data[len(data) // 2] ^= 0x20
                handle.seek(0)
                handle.write(bytes(data))
        # SYNC trusts a page of the right size.
        run = self.runOk(program, "SYNC")
        self.assertEqual(run.lines[-1], "EN: export #1, 8 pages, 0 downloaded")

        # Offline the damage is named and the status says it is left.
        program.configure(port=qh.dead_port())
        run = self.runFails(program, "CHECK")
        self.assertIn("EN: 8 pages checked, 2 damaged, left: %s %s" % tuple(sorted(damaged)),
                      run.lines, run.describe())
        self.assertEqual(len(run.errors), 1, run.describe())

        program.configure(server=server)
        run = self.runOk(program, "CHECK", "en")
        self.assertEqual(run.lines[-1], "EN: 8 pages checked, 2 damaged, 2 fetched again")
        self.assertCacheEquals(program, export, "EN")
        run = self.runFails(program, "CHECK", "DE")
        self.assertEqual(run.errors, ["Error: The cache holds no DE export: SYNC DE fetches it"])


class ConcurrentWritersTest(BatchTest):
    """Two to four programs on one cache at once (two PCs on a network drive,
    a SYNC from a batch file while the browser runs): one writes, the
    others wait for it or say the cache is in use, and nothing they leave
    is a file that does not match its line."""

    ROUNDS = 20

    def test_programs_writing_one_cache_at_once(self):
        export = self.small_export("wiki", paragraph_pages(20, lines=6))
        server = self.serve(export.root)
        reference = self.program("reference", server=server)
        self.runOk(reference, "SYNC")
        routes = ["/", "/page-001", "/page-010", "/page-019"]
        texts = {route: self.runOk(reference, "SHOW", route).out for route in routes}
        program = self.program(server=server)
        picker = random.Random(31)
        busy = "Error: The cache is in use by another QUARVEL"
        for writers in (2, 3, 4):
            for round_number in range(self.ROUNDS):
                with self.subTest(writers=writers, round=round_number):
                    if os.path.isdir(program.cache):
                        shutil.rmtree(program.cache)
                    started = []
                    route = picker.choice(routes)
                    for number in range(writers):
                        time.sleep(picker.random() * 0.1)
                        args = ("SHOW", route) if number == writers - 1 else ("SYNC",)
                        started.append((args, program.start(*args)))
                    for args, process in started:
                        self.addCleanup(lambda p=process: p.poll() is None and p.kill())
                        out, err = process.communicate(timeout=60)
                        run = qh.Run(["quarvel"] + list(args), process.returncode, out, err, 0)
                        self.assertSane(run)
                        if args[0] == "SHOW":
                            # The page's own bytes, after the line that says
                            # the cache was in use when it was; or a failure
                            # that says why.
                            if run.returncode == 0:
                                page = run.out
                                notice = b"Cache not updated (The cache is in use by another " \
                                    b"QUARVEL): the pages on the disk\r\n"
                                if page.startswith(notice):
                                    page = page[len(notice):]
                                self.assertEqual(page, texts[route], run.describe())
                            else:
                                self.assertTrue(run.errors, run.describe())
                        elif run.returncode == 1:
                            self.assertEqual(run.errors, [busy], run.describe())
                        else:
                            self.assertRegex(run.lines[-1], r"^EN: export #1, 20 pages, \d+ "
                                             r"downloaded$", run.describe())
                    self.assertCacheSound(program, export, "EN")
                    self.runOk(program, "SYNC")
                    self.assertCacheEquals(program, export, "EN")


class LargestExportTest(BatchTest):

    def test_sync_of_600_pages_with_a_crlf_list_of_five_digit_sizes(self):
        # The list of 600 pages of 10 to 99 KB with CR LF ends is longer
        # than a list buffer of 16 KB would take.
        body = "```\n" + "".join("%03d %s\n" % (k, "x" * 70) for k in range(140)) + "```"
        pages = {"home.txt": qh.page_source("Home", "/", body)}
        for k in range(1, 600):
            pages["p%03d.txt" % k] = qh.page_source("Page %03d" % k, "/p%03d" % k, body)
        source = qh.write_source(self.work.path("big-source"), {"EN": pages}, ["EN"])
        export = qh.Export(qh.build_export(source, self.work.path("big"), options=["--crlf"]))
        listing = export.read("EN", "FILES.LST")
        self.assertGreater(len(listing), 16384)
        self.assertEqual(listing.count(b"\r\n"), 601)
        self.assertTrue(all(10000 <= size <= 99999 for _, size, name in export.file_list("EN")
                            if name != "INDEX.TXT"))
        server = self.serve(export.root)
        program = self.program(server=server)
        run = self.runOk(program, "SYNC", timeout=600)
        self.assertEqual(run.lines[-1], "EN: export #%d, 600 pages, 600 downloaded"
                         % export.generation())
        self.assertCacheEquals(program, export, "EN")


    def test_sync_of_a_list_that_fits_16_kb_by_its_short_checksums(self):
        # 600 pages whose list passes 16383 bytes when every checksum has eight digits;
        # without the leading zeros it fits, and the program takes the short forms
        # for the sizes and checksums that every page is checked against.
        short = ["%02d %s" % (k, "y" * 70) for k in range(14)]
        long = ["%03d %s" % (k, "x" * 70) for k in range(140)]
        rows = {"/": short}
        rows.update({"/p%03d" % k: short if k < 430 else long for k in range(1, 600)})
        pages = {"home.txt": qh.page_source("Home", "/", preformatted(short))}
        for k in range(1, 600):
            route = "/p%03d" % k
            pages["p%03d.txt" % k] = qh.page_source("Page %03d" % k, route,
                                                    preformatted(rows[route]))
        source = qh.write_source(self.work.path("short-source"), {"EN": pages}, ["EN"])
        export = qh.Export(qh.build_export(source, self.work.path("short")))
        listing = export.read("EN", "FILES.LST")
        entries = export.file_list("EN")
        self.assertLessEqual(len(listing), 16383)
        self.assertGreater(sum(len("%08X %d %s\n" % entry) for entry in entries), 16383,
                           "the list fits with eight-digit checksums: give it more pages")
        shortened = [name for crc, _, name in entries if crc < 0x10000000]
        self.assertTrue(shortened)
        self.assertTrue(all(b"%X %d %s\n" % (crc, size, name.encode()) in listing
                            for crc, size, name in entries))
        server = self.serve(export.root)
        program = self.program(server=server)
        run = self.runOk(program, "SYNC", timeout=600)
        self.assertEqual(run.lines[-1], "EN: export #%d, 600 pages, 600 downloaded"
                         % export.generation())
        self.assertCacheEquals(program, export, "EN")
        self.assertCacheSound(program, export, "EN")
        # The last page whose line is shorter, read from the cache alone, as the
        # cached list describes it.
        server.stop()
        route = [line.split("\t")[5] for line in export.index_lines("EN")
                 if qh.page_file_name(int(line.split("\t")[0])) == shortened[-1]][0]
        run = self.runOk(program, "SHOW", route)
        self.assertTrue(run.lines[0].startswith("Offline ("), run.describe())
        self.assertEqual(run.lines[1:], [" " + row for row in rows[route]])


class ShowTest(BatchTest):

    def glyph_export(self):
        pages = paragraph_pages(3)
        pages["glyphs.txt"] = qh.page_source("Glyphs", "/glyphs", ["Replaced below."])
        export = self.small_export("srv", pages)
        export.relist("EN", export.page_file("EN", "/glyphs"), GLYPH_PAGE)
        return export

    def test_show_prints_the_plain_text_in_the_code_page(self):
        export = self.glyph_export()
        server = self.serve(export.root)
        for code_page in (437, 852):
            with self.subTest(code_page=code_page):
                program = self.program("prog-%d" % code_page, server=server, codepage=code_page)
                run = self.runOk(program, "SHOW", "/glyphs")
                self.assertEqual(run.out, b"".join(line + b"\r\n"
                                                   for line in GLYPH_TEXT[code_page]))
                # The page was fetched on the way, and nothing said so.
                self.assertEqual(program.cached("EN")[export.page_file("EN", "/glyphs")],
                                 GLYPH_PAGE)

    def test_show_says_nothing_but_the_page(self):
        export = self.small_export("srv", paragraph_pages(4))
        server = self.serve(export.root)
        program = self.program(server=server)
        first = self.runOk(program, "SHOW", "/page-002")
        self.assertEqual(first.lines, [
            "Page 2, paragraph 0: the lake, the mill and the club.", "",
            "Page 2, paragraph 1: the lake, the mill and the club.", "",
            "Page 2, paragraph 2: the lake, the mill and the club."])
        self.runOk(program, "SYNC")
        self.assertEqual(self.runOk(program, "show", "/page-002").out, first.out)

        cases = (("/nope", "Error: No page /nope"),
                 ("/PAGE-002", "Error: No page /PAGE-002"),
                 ("/page-002/", "Error: No page /page-002/"))
        for route, error in cases:
            with self.subTest(route=route):
                run = self.runFails(program, "SHOW", route)
                self.assertEqual(run.lines, [error])

    def test_show_without_the_server(self):
        export = self.small_export("srv", paragraph_pages(4))
        server = self.serve(export.root)
        program = self.program(server=server)
        self.runOk(program, "SYNC")
        online = self.runOk(program, "SHOW", "/page-001")
        server.stop()
        port = qh.dead_port()
        program.configure(port=port)
        offline = "Offline (Cannot connect to 127.0.0.1:%d): the pages on the disk" % port

        run = self.runOk(program, "SHOW", "/page-001")
        self.assertEqual(run.lines, [offline] + online.lines)

        os.remove(os.path.join(program.language_folder("EN"), export.page_file("EN", "/page-003")))
        run = self.runFails(program, "SHOW", "/page-003")
        self.assertEqual(run.lines, [offline, "Error: Cannot connect to 127.0.0.1:%d" % port])

        run = self.runFails(program, "SHOW", "/nope")
        self.assertEqual(run.lines, [offline, "Error: No page /nope"])

        empty = self.program("empty", port=port)
        run = self.runFails(empty, "SHOW", "/page-001")
        self.assertEqual(run.lines, ["Error: Cannot connect to 127.0.0.1:%d" % port])
        self.assertFalse(os.path.exists(os.path.join(empty.cache, "EN", "INDEX.TXT")))


# ---------------------------------------------------------------- command line

class CommandLineTest(BatchTest):

    def test_command_words_and_usage(self):
        export = self.small_export("srv", paragraph_pages(2))
        server = self.serve(export.root)
        program = self.program(server=server)
        summary = "EN: export #1, 2 pages, %d downloaded"
        cases = (
            (("sync",), 0, [summary % 2]),
            (("Sync",), 0, [summary % 0]),
            (("sYnC", "en"), 0, [summary % 0]),
            (("SYNC", "EN", "X"), 1, USAGE),
            (("SHOW",), 1, USAGE),
            (("SHOW", "/", "EN", "X"), 1, USAGE),
            (("FETCH",), 1, USAGE),
            (("/h",), 1, USAGE),
            (("-h",), 0, USAGE),
            (("/?", "SYNC"), 0, USAGE),
            (("Show", "/page-001"), 0, ["Page 1, paragraph 2: the lake, the mill and the club."]),
        )
        for args, status, tail in cases:
            with self.subTest(args=args):
                run = program.run(*args)
                self.assertSane(run)
                self.assertEqual(run.returncode, status, run.describe())
                if tail is USAGE:
                    self.assertEqual(run.lines, USAGE)
                else:
                    self.assertEqual(run.lines[-len(tail):], tail)

    def test_sync_of_another_language_leaves_the_settings_alone(self):
        hungarian = {"home.txt": qh.page_source("Kezdőlap", "/", ["Üdvözöljük a tó partján."]),
                     "to.txt": qh.page_source("A tó", "/to", ["A Velka-tó hosszú és mély."])}
        export = self.small_export("srv", {"EN": paragraph_pages(3), "HU": hungarian},
                                   languages=("EN", "HU"))
        server = self.serve(export.root)
        program = self.program(server=server, codepage=852)
        with open(program.config_path, "rb") as handle:
            settings = handle.read()
        before = os.stat(program.config_path).st_mtime_ns

        run = self.runOk(program, "SYNC", "hu")
        self.assertEqual(run.lines[-1], "HU: export #1, 2 pages, 2 downloaded")
        self.assertIn("Reading the HU index", run.lines)
        self.assertCacheEquals(program, export, "HU")
        self.assertEqual(sorted(os.listdir(program.cache)), ["HU", "QUARVEL.LCK"])
        run = self.runOk(program, "SHOW", "/to", "Hu")
        self.assertEqual(run.out, "A Velka-tó hosszú és mély.\r\n".encode("cp852"))
        with open(program.config_path, "rb") as handle:
            self.assertEqual(handle.read(), settings)
        self.assertEqual(os.stat(program.config_path).st_mtime_ns, before)

        run = self.runFails(program, "SYNC", "DE")
        self.assertEqual(run.errors, ["Error: The wiki has no DE pages"])


# ---------------------------------------------------------------- hostile exports

# The language folders and their files, and the cache's lock beside them.
CACHE_PATH = re.compile(r"^CACHE(/QUARVEL\.LCK|/(EN|HU)(/[A-Z0-9_]{1,8}(\.[A-Z0-9]{1,3})?)?)?$")


def list_extra(export, name, data):
    """Adds a line for a file named name and holding data to the EN FILES.LST."""
    lines = export.read("EN", "FILES.LST")
    lines += b"%08X %d %s\n" % (qh.crc32(data), len(data), name.encode())
    export.write("EN", "FILES.LST", lines)


class HostileCase:
    """What the tests of hostile exports share, over a BatchTest: each
    case edits a copy of one small export (built from hostile_pages) and
    runs commands against it through hostile_program."""

    # What a SYNC of the export whose index is cut inside a line says last.
    index_cut_summary = None

    def hostile_pages(self):
        return paragraph_pages(4)

    def check_contained(self, program, export, runs, before):
        """Only the cache changed, it holds only plain names in language folders, all sound."""
        for run in runs:
            self.assertSane(run)
            if run.returncode == 1:
                self.assertEqual(len(run.errors), 1, run.describe())
                self.assertEqual(run.lines[-1], run.errors[0], run.describe())
        after = qh.snapshot(self.work.root, skip=["logs"])
        cache = os.path.relpath(program.cache, self.work.root)
        for path in qh.changes(before, after):
            self.assertTrue(path == cache or path.startswith(cache + os.sep),
                            "%s changed outside the cache" % path)
        for path in after:
            if path.startswith(cache + os.sep):
                relative = os.path.relpath(os.path.join(self.work.root, path),
                                           os.path.dirname(program.cache))
                self.assertRegex(relative.replace(os.sep, "/"), CACHE_PATH)
                self.assertNotRegex(os.path.basename(path).upper(), r"^(CON|NUL|PRN|AUX)(\.|$)")
        self.assertCacheSound(program, export, "EN")

    def hostile(self, label, edit, commands):
        built = getattr(self, "_built", None)
        if built is None:
            built = self._built = self.small_export("built", self.hostile_pages())
        export = qh.copy_export(built.root, self.work.path(self.copy_prefix + label))
        edit(export)
        program = self.hostile_program(label, export)
        before = qh.snapshot(self.work.root, skip=["logs"])
        runs = [program.run(*command) for command in commands]
        self.check_contained(program, export, runs, before)
        return export, program, runs

    def test_index_cut_in_the_middle_of_a_line(self):
        def edit(export):
            self.valid_lines = cut_index_in_a_line(export)

        export, _, runs = self.hostile("index", edit, [["SYNC"], ["SHOW", "/page-002"]])
        self.assertEqual([run.returncode for run in runs], [0, 0], runs[0].describe())
        self.assertEqual(runs[0].lines[-1], self.index_cut_summary % self.valid_lines)
        # The pages past the cut are said to be missing from the contents.
        size = len(export.read("EN", "INDEX.TXT"))
        self.assertIn("EN\\INDEX.TXT has %d bytes, 39999 are read: the contents shows %d pages"
                      % (size, self.valid_lines), runs[0].lines)
        self.assertEqual(len(runs[1].lines), 5)


class HostileExportTest(HostileCase, BatchTest):
    """Exports that a broken or hostile server might hand out."""

    copy_prefix = "srv-"
    index_cut_summary = "EN: export #1, %d pages, 5 downloaded"

    def hostile_pages(self):
        pages = paragraph_pages(4)
        rows = ["row %d of the long page" % k for k in range(1, 5999)]
        pages["long.txt"] = qh.page_source("Long", "/long", preformatted(rows))
        return pages

    def hostile_program(self, label, export):
        return self.program("prog-" + label, server=self.serve(export.root))

    def test_names_that_leave_the_language_folder(self):
        def listing(name, data):
            def edit(export):
                # A name the host cannot hold is listed all the same.
                if "/" not in name and name != "..":
                    with open(os.path.join(export.path("EN"), name), "wb") as handle:
                        handle.write(data)
                list_extra(export, name, data)
            return edit

        payload = b"@echo off\r\necho owned\r\n"
        pages = len(self.hostile_pages())
        for name in ("..\\X.TXT", "..\\..\\X.BAT", "CON", "con.txt", "C:X.TXT", "A*.TXT", "..",
                     "../X.TXT", "_NEW.TMP", "_NEW0001.TMP", "QUARVEL.LCK", "WIKI.NEW",
                     "FILES.NEW", "INDEX.NEW"):
            with self.subTest(name=name):
                label = "".join(c if c.isalnum() else "_" for c in name) + str(len(name))
                if "/" in name:
                    label += "-slash"
                _, program, runs = self.hostile(label, listing(name, payload),
                                                [["SYNC"], ["SYNC"]])
                # The line is skipped with a note; every page is fetched,
                # and the next SYNC has nothing left to do.
                note = 'EN\\FILES.LST: 1 line skipped: no page can be named "%s"' % name
                for run, downloaded in zip(runs, (pages, 0)):
                    self.assertEqual(run.returncode, 0, run.describe())
                    self.assertEqual([line for line in run.lines if "FILES.LST" in line], [note])
                    self.assertEqual(run.lines[-1], "EN: export #1, %d pages, %d downloaded"
                                     % (pages, downloaded))
                for root, _, files in os.walk(self.work.root):
                    for found in files:
                        with open(os.path.join(root, found), "rb") as handle:
                            if handle.read() == payload:
                                self.assertTrue(root.startswith(self.work.path("srv-")),
                                                "the payload landed in %s" % root)

    def test_language_code_dot_dot(self):
        def edit(export):
            export.set_wiki_ini(export.wiki_ini().replace(b"LANGUAGES=EN", b"LANGUAGES=EN,.."))
        _, _, runs = self.hostile("lang", edit, [["SYNC", ".."], ["SHOW", "/", ".."]])
        for run in runs:
            self.assertEqual(run.returncode, 1, run.describe())

    def test_page_of_6001_lines(self):
        export, program, runs = self.hostile("long", lambda export: None,
                                             [["SYNC"], ["SHOW", "/long"]])
        data = export.read("EN", export.page_file("EN", "/long"))
        self.assertEqual(data.count(b"\n"), 6001)
        header = data.split(b"\n\n")[0].count(b"\n") + 2
        self.assertEqual([run.returncode for run in runs], [0, 0])
        self.assertEqual(runs[1].lines, [" row %d of the long page" % k
                                         for k in range(1, 6000 - header + 1)])

    def test_file_list_longer_than_the_buffer(self):
        self.hostile("list", overfill_list, [["SYNC"], ["SHOW", "/page-001"]])


# ---------------------------------------------------------------- memory

@unittest.skipIf(qh.sanitized(), "heap counts are taken on the plain build")
@unittest.skipUnless(qh.have_valgrind(), "valgrind is not installed")
class MemoryTest(BatchTest):
    """Allocation happens at start: the count cannot grow with the work."""

    def test_show_allocations_do_not_grow_with_the_page(self):
        pages = paragraph_pages(2)
        pages["short.txt"] = qh.page_source("Short", "/short",
                                            preformatted("short line %d" % k for k in range(7)))
        pages["long.txt"] = qh.page_source("Long", "/long",
                                           preformatted("long line %d" % k for k in range(5997)))
        export = self.small_export("srv", pages)
        self.assertEqual(export.read("EN", export.page_file("EN", "/short")).count(b"\n"), 10)
        self.assertEqual(export.read("EN", export.page_file("EN", "/long")).count(b"\n"), 6000)
        server = self.serve(export.root)
        program = self.program(server=server)
        self.runOk(program, "SYNC")
        short = self.valgrind(program, "SHOW", "/short")
        long = self.valgrind(program, "SHOW", "/long")
        self.report("SHOW of a 10-line page", short)
        self.report("SHOW of a 6000-line page", long)
        self.assertEqual(short[0], long[0])

    def test_sync_allocations_do_not_grow_with_the_pages(self):
        figures = {}
        for count in (3, 60):
            export = self.small_export("srv-%d" % count, paragraph_pages(count))
            server = self.serve(export.root)
            program = self.program("prog-%d" % count, server=server)
            figures[count] = self.valgrind(program, "SYNC")
            self.assertCacheEquals(program, export, "EN")
            server.stop()
            self.report("SYNC of %d pages" % count, figures[count])
        self.assertEqual(figures[3][0], figures[60][0])


if __name__ == "__main__":
    unittest.main()

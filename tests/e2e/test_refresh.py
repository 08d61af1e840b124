#!/usr/bin/python3
"""A refresh never costs the offline copy: the real binary against a real FTP
server on 127.0.0.1, with exports made by the project's export builder.  A
refresh that fails leaves the cache as it was, a damaged cache heals at the
next SYNC, and a program killed at any file operation of a SYNC leaves a
cache that the next start reads and the next SYNC repairs."""

import os
import re
import shutil
import stat
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import quarvel_harness as qh  # noqa: E402
from test_batch import TRANSFER_ERRORS, BatchTest, change_pages, paragraph_pages  # noqa: E402

STRACE = shutil.which("strace")


class RefreshTest(BatchTest):

    def two_generations(self, name, pages=4):
        """The source and export of generation 1, and the export of generation 2 beside it:
        page 1 changed, page 2 removed, a new page added."""
        source = qh.write_source(self.work.path(name + "-source"),
                                 {"EN": paragraph_pages(pages)})
        first = qh.Export(qh.build_export(source, self.work.path(name + "-1")))
        change_pages(source, new_page="page-new", new_title="New page")
        second = qh.Export(qh.build_export(source, self.work.path(name + "-2"), generation=2))
        return first, second

    def serve_copy(self, export, name):
        """A server of its own on a copy of the export, which the test may damage."""
        copy = qh.copy_export(export.root, self.work.path(name))
        return copy, self.serve(copy.root)

    def routes(self, export):
        return [line.split("\t")[5] for line in export.index_lines("EN")]

    def show_offline(self, program, routes, port):
        """(return code, lines) of SHOW of each route with no server at the configured port."""
        port_before = program.settings["PORT"]
        program.configure(port=port)
        shown = []
        for route in routes:
            run = program.run("SHOW", route)
            self.assertSane(run)
            shown.append((run.returncode, run.lines))
        program.configure(port=port_before)
        return shown


# ---------------------------------------------------------------- failed refreshes

def cut_index(export):
    export.write("EN", "INDEX.TXT", export.read("EN", "INDEX.TXT")[:-40])


def refuse_index(export):
    os.remove(export.path("EN", "INDEX.TXT"))


def empty_list(export):
    export.write("EN", "FILES.LST", b"")


def drop_new_page(export):
    name = export.page_file("EN", "/page-new")
    lines = [line for line in export.read("EN", "FILES.LST").split(b"\n")
             if not line.endswith(name.encode())]
    export.write("EN", "FILES.LST", b"\n".join(lines))


def list_unlike_its_line(export):
    # Written behind the harness's back: the descriptor's line stays.
    with open(export.path("EN", "FILES.LST"), "ab") as handle:
        handle.write(b"00000000 0 EXTRA.TXT\n")


class FailedRefreshTest(RefreshTest):

    def test_a_failed_refresh_changes_nothing(self):
        first, second = self.two_generations("gen")
        stale_page = first.page_file("EN", "/page-002")
        cases = (
            ("index cut short", cut_index, None, lambda e: ["Error: EN/INDEX.TXT: bad checksum"]),
            ("index refused", refuse_index, None,
             lambda e: [l for l in e if l.startswith("Error: Cannot download /EN/INDEX.TXT: 550")]),
            ("server dies in the index", None, 3,
             lambda e: [l for l in e if l in TRANSFER_ERRORS]),
            ("empty list", empty_list, None,
             lambda e: ["Error: EN/FILES.LST does not list INDEX.TXT"]),
            ("list unlike the descriptor's line", list_unlike_its_line, None,
             lambda e: ["Error: EN/FILES.LST: bad checksum"]),
            ("stale page read-only", None, None,
             lambda e: ["Error: Cannot delete the cached file EN\\%s" % stale_page]),
        )
        dead_port = qh.dead_port()
        for label, damage, die_in_retr, expected in cases:
            with self.subTest(label):
                slug = re.sub(r"\W", "-", label)
                served, server = self.serve_copy(first, "srv-" + slug)
                program = self.program("prog-" + slug, server=server)
                self.runOk(program, "SYNC")
                read_only = os.path.join(program.language_folder("EN"), stale_page)
                if label == "stale page read-only":
                    os.chmod(read_only, stat.S_IRUSR | stat.S_IRGRP | stat.S_IROTH)
                before = qh.snapshot(program.cache)
                shown = self.show_offline(program, self.routes(first), dead_port)
                self.assertTrue(all(code == 0 for code, _ in shown), shown)
                server.stop()

                # The server now holds generation 2, damaged.
                shutil.rmtree(served.root)
                shutil.copytree(second.root, served.root)
                if damage is not None:
                    damage(served)
                server = self.serve(served.root, die_in_retr=die_in_retr or 0)
                program.configure(server=server)
                run = self.runFails(program, "SYNC")
                self.assertEqual(run.errors, expected(run.errors), run.describe())
                self.assertEqual(len(run.errors), 1, run.describe())
                self.assertEqual(qh.changes(before, qh.snapshot(program.cache)), [],
                                 "the failed refresh changed the cache")
                self.assertEqual(qh.download_files(program.cached("EN")), [])
                self.assertEqual(self.show_offline(program, self.routes(first), dead_port), shown)
                server.stop()

                # A good server: the next SYNC brings the cache to the export.
                if os.path.exists(read_only):
                    os.chmod(read_only, stat.S_IRUSR | stat.S_IWUSR)
                shutil.rmtree(served.root)
                shutil.copytree(second.root, served.root)
                server = self.serve(served.root)
                program.configure(server=server)
                run = self.runOk(program, "SYNC")
                self.assertEqual(run.lines[-1], "EN: export #2, 4 pages, 2 downloaded")
                self.assertCacheEquals(program, served, "EN")
                server.stop()

    def test_a_page_the_list_lacks_fails_alone(self):
        # The index names a page that the list leaves out: the refresh takes
        # the export, the other pages come, and that page says why it cannot.
        first, second = self.two_generations("unlisted")
        new_page = second.page_file("EN", "/page-new")
        served, server = self.serve_copy(second, "srv-unlisted")
        drop_new_page(served)
        program = self.program("prog-unlisted", server=server)
        run = self.runOk(program, "SYNC")
        self.assertEqual(run.lines[-1], "EN: export #2, 4 pages, 3 downloaded")
        self.assertNotIn(new_page, program.cached("EN"))
        run = self.runFails(program, "SHOW", "/page-new")
        self.assertEqual(run.errors, ["Error: EN\\%s is not in the export" % new_page])
        self.runOk(program, "SHOW", "/page-001")


# ---------------------------------------------------------------- self-healing

class SelfHealingTest(RefreshTest):

    def test_a_damaged_cached_export_file_is_fetched_again_at_the_same_generation(self):
        export = self.small_export("srv", paragraph_pages(4))
        server = self.serve(export.root)

        def flip(data):
            return data[:3] + bytes([data[3] ^ 0x01]) + data[4:]

        cases = (
            ("INDEX.TXT", flip, "SYNC"),
            ("INDEX.TXT", lambda data: b"not an index\n", "SHOW"),
            ("FILES.LST", lambda data: data[:len(data) // 2], "SYNC"),
            ("FILES.LST", lambda data: data + b"00000000 0 EXTRA.TXT\n", "SHOW"),
            ("WIKI.INI", lambda data: b"\x00garbage", "SYNC"),
            ("WIKI.INI", lambda data: data.replace(b"LANGUAGES=EN", b"LANGUAGES=HU"), "SHOW"),
        )
        for name, damage, command in cases:
            with self.subTest(name=name, command=command):
                program = self.program("prog-%s-%s" % (name, command), server=server)
                self.runOk(program, "SYNC")
                path = os.path.join(program.language_folder("EN"), name)
                with open(path, "rb") as handle:
                    data = handle.read()
                with open(path, "wb") as handle:
                    handle.write(damage(data))
                mark = server.mark()
                if command == "SYNC":
                    run = self.runOk(program, "SYNC")
                    self.assertIn("Reading the EN index", run.lines)
                else:
                    run = self.runOk(program, "SHOW", "/page-001")
                    self.assertIn(b"Page 1, paragraph 0", run.out)
                self.assertEqual([path for _, path in server.retrieved(mark)][:3],
                                 ["/WIKI.INI", "/EN/FILES.LST", "/EN/INDEX.TXT"])
                self.assertCacheEquals(program, export, "EN")
                # Healed: the next SYNC reads the descriptor only.
                mark = server.mark()
                self.runOk(program, "SYNC")
                self.assertEqual([path for _, path in server.retrieved(mark)], ["/WIKI.INI"])


# ---------------------------------------------------------------- kills

@unittest.skipIf(STRACE is None, "strace is not installed")
class KillTest(RefreshTest):
    """SIGKILL before the Nth call of a file system call, for every N that the SYNC reaches:
    strace delivers the signal as the call is entered, so every step of the refresh and of
    the downloads is a kill point, in a run that goes exactly as far as it."""

    # The calls by which the program changes the cache: data written, names
    # removed, renamed, linked and created.
    CALLS = ("write", "unlink", "renameat2", "openat")

    def killed_run(self, program, call, number, command):
        command = [STRACE, "-qq", "-f", "-o", "/dev/null", "-e", "trace=" + call,
                   "-e", "inject=%s:signal=KILL:when=%d" % (call, number),
                   program.binary] + list(command)
        done = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=120, env=program.environment(),
                              cwd=program.folder)
        return done.returncode == -9 or done.returncode == 137

    def assertListedFilesWhole(self, program):
        """Every cached page matches its line in the cached FILES.LST."""
        cached = program.cached("EN")
        if "FILES.LST" not in cached:
            return
        listed = {name.upper(): (crc, size)
                  for crc, size, name in qh.parse_file_list(cached["FILES.LST"])}
        for name, data in cached.items():
            if re.match(r"P\d{7}\.TXT$", name) and name in listed:
                self.assertEqual((qh.crc32(data), len(data)), listed[name],
                                 "%s is not the file its cached line describes" % name)

    def kill_everywhere(self, label, prepare, export, dead_port, command=("SYNC",)):
        """The number of kill points tried, per call."""
        points = {}
        for call in self.CALLS:
            points[call] = 0
            for number in range(1, 400):
                program = prepare("%s-%s-%d" % (label, call, number))
                if not self.killed_run(program, call, number, command):
                    break
                points[call] += 1
                context = "%s: killed at %s #%d" % (label, call, number)
                self.assertListedFilesWhole(program)
                index = program.cached("EN").get("INDEX.TXT", b"").decode("utf-8", "replace")
                routes = [line.split("\t")[5] for line in index.splitlines()
                          if line.count("\t") >= 6]
                for code, lines in self.show_offline(program, routes, dead_port):
                    if code != 0:
                        self.assertTrue(lines and lines[-1].startswith("Error: "),
                                        "%s: %r" % (context, lines))
                run = program.run("SYNC")
                self.assertSane(run)
                self.assertEqual(run.returncode, 0, context + "\n" + run.describe())
                self.assertCacheEquals(program, export, "EN")
                shutil.rmtree(program.folder)
        return points

    def test_a_kill_at_any_file_operation_leaves_a_cache_the_next_sync_repairs(self):
        first, second = self.two_generations("gen", pages=3)
        old_server = self.serve(first.root)
        new_server = self.serve(second.root)
        dead_port = qh.dead_port()
        synced = self.program("synced", server=old_server)
        self.runOk(synced, "SYNC")

        def updating(name):
            # Generation 1 in the cache, generation 2 on the server.
            folder = self.work.path(name)
            shutil.copytree(synced.folder, folder)
            program = qh.Program(folder)
            program.configure(server=new_server)
            return program

        def cold(name):
            return self.program(name, server=new_server)

        update = self.kill_everywhere("update", updating, second, dead_port)
        first_sync = self.kill_everywhere("cold", cold, second, dead_port)
        # SHOW refreshes the export and downloads the one page it shows.
        refresh = self.kill_everywhere("show", updating, second, dead_port,
                                       ("SHOW", "/page-new"))
        sys.stderr.write("kill points tried: %d (SYNC of a new generation %s, first SYNC %s, "
                         "SHOW of a new page %s)\n"
                         % (sum(update.values()) + sum(first_sync.values()) +
                            sum(refresh.values()), update, first_sync, refresh))
        # Each kind of change was reached: pages and lists written, stale
        # pages removed, files renamed into place.
        for call in self.CALLS:
            self.assertGreater(update[call], 2, call)
            self.assertGreater(refresh[call], 1, call)


if __name__ == "__main__":
    unittest.main()

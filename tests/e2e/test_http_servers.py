#!/usr/bin/python3
"""The demo wiki from the web servers that sites really run, on 127.0.0.1:
nginx (with and without a login), lighttpd, python3's http.server (HTTP/1.0,
a connection for each answer) and nginx through tinyproxy.  SYNC gives a
cache equal to the export byte for byte, over one connection for the
whole command on nginx; SHOW and the browser's F5 work.  The daemons need root;
without it the test says so and is skipped."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import http_servers as hs  # noqa: E402
import quarvel_harness as qh  # noqa: E402
from test_batch import BatchTest, paragraph_pages  # noqa: E402
from keys import ESC, F5  # noqa: E402
from program_terminal import start_terminal  # noqa: E402

PASSWORD = "Secret-of-the-wiki-7"


class WebServerTest(BatchTest):

    def setUp(self):
        BatchTest.setUp(self)
        self.export = qh.copy_export(qh.demo_export(), self.work.path("export"))
        qh.readable(self.export.root)

    def start(self, server):
        self.addCleanup(server.stop)
        return server.start()

    def http_program(self, name, source, **settings):
        program = qh.Program(self.work.path(name))
        hs.configure(program, source, **settings)
        return program

    def sync_equals_export(self, program):
        run = self.runOk(program, "SYNC", timeout=120)
        self.assertEqual(run.lines[-1], "EN: export #%d, %d pages, %d downloaded"
                         % (self.export.generation(), len(self.export.index_lines("EN")),
                            len(self.export.page_names("EN"))))
        self.assertCacheEquals(program, self.export, "EN")
        return run

    def test_nginx_sync_show_f5_over_one_connection(self):
        nginx = self.start(hs.Nginx(self.export.root, self.work.folder("nginx")))
        program = self.http_program("prog", nginx.url("/"))
        run = self.sync_equals_export(program)
        # The whole SYNC is one session ("Connecting to" once) and every
        # request of it goes over one connection.
        requests = nginx.requests()
        connections = sorted(set(c for c, _, _ in requests))
        self.assertEqual(run.lines.count("Connecting to 127.0.0.1"), 1, run.lines)
        self.assertEqual(len(connections), 1, requests[:5])
        self.assertEqual(len(requests), 3 + len(self.export.page_names("EN")))
        self.assertTrue(all(status == 200 for _, status, _ in requests), requests)

        # SHOW of a page not in the cache: one session, the page fetched.
        routes = [line.split("\t")[5] for line in self.export.index_lines("HU")][:2]
        for route in routes:
            with self.subTest(route=route):
                shown = self.runOk(program, "SHOW", route, "HU").lines
                self.assertTrue(shown and shown[0], shown)
        self.assertEqual(len([n for n in program.cached("HU") if n.startswith("P")]),
                         len(routes))

        terminal = start_terminal(self, program)
        pages = len(self.export.index_lines("EN"))
        terminal.wait_for(lambda: "export #" in terminal.status_line(), "the first refresh", 60)
        self.export.set_generation(self.export.generation() + 1)
        terminal.type(F5)
        terminal.wait_for(lambda: "(new)" in terminal.status_line(), "the refresh of F5", 60)
        self.assertEqual(" %d pages, export #%d (new)" % (pages, self.export.generation()),
                         terminal.status_line())
        terminal.type(ESC)
        terminal.wait_end()
        self.assertCacheEquals(program, self.export, "EN")

    def test_nginx_with_a_login(self):
        nginx = self.start(hs.Nginx(self.export.root, self.work.folder("nginx"),
                                    login=("reader", PASSWORD)))
        program = self.http_program("prog", nginx.url("/"), USER="reader", PASSWORD=PASSWORD)
        self.sync_equals_export(program)

        for settings, status in (({}, "401 Unauthorized"),
                                 ({"USER": "reader", "PASSWORD": PASSWORD + "x"},
                                  "401 Unauthorized")):
            with self.subTest(settings=settings):
                other = self.http_program("other", nginx.url("/"), **settings)
                run = self.runFails(other, "SYNC")
                self.assertEqual(run.errors, ["Error: HTTP error: %s" % status])
                self.assertNotIn(PASSWORD[:4].encode(), run.out + run.err)
                self.assertEqual(other.cached("EN"), {})

    def test_lighttpd(self):
        lighttpd = self.start(hs.Lighttpd(self.export.root, self.work.folder("lighttpd")))
        program = self.http_program("prog", lighttpd.url("/"))
        self.sync_equals_export(program)
        route = self.export.index_lines("DE")[0].split("\t")[5]
        self.assertTrue(self.runOk(program, "SHOW", route, "DE").lines)

    def test_python_http_server_closes_after_every_answer(self):
        server = self.start(hs.PythonHttp(self.export.root, self.work.folder("python")))
        program = self.http_program("prog", server.url("/"))
        run = self.sync_equals_export(program)
        # A connection opened again for each file is no news to the user:
        # the one session of the SYNC says it connects once.
        self.assertEqual(run.lines.count("Connecting to 127.0.0.1"), 1, run.lines)

    def test_nginx_through_tinyproxy(self):
        nginx = self.start(hs.Nginx(self.export.root, self.work.folder("nginx"),
                                    login=("reader", PASSWORD)))
        proxy = self.start(hs.Tinyproxy(self.export.root, self.work.folder("tinyproxy")))
        # The proxy is asked for the source's own name: it resolves it.
        program = self.http_program("prog", "http://localhost:%d/" % nginx.port,
                                    PROXY=proxy.address(), USER="reader", PASSWORD=PASSWORD)
        run = self.sync_equals_export(program)
        self.assertIn("Connecting to 127.0.0.1", run.lines)
        self.assertEqual(len(nginx.requests()), 3 + len(self.export.page_names("EN")))

        # Without a proxy an https source is refused at the start.
        https = self.http_program("https", "https://localhost:%d/" % nginx.port)
        run = self.runFails(https, "SYNC")
        self.assertEqual(run.errors, [
            "Error: SOURCE is https: set PROXY to a proxy that speaks TLS for the PC"])


@unittest.skipIf(qh.sanitized(), "heap counts are taken on the plain build")
@unittest.skipUnless(qh.have_valgrind(), "valgrind is not installed")
class HttpMemoryTest(BatchTest):
    """Allocation happens at start: a SYNC over HTTP allocates as much for
    60 pages as for 3, however often the server closes the connection."""

    def test_sync_allocations_do_not_grow_with_the_pages(self):
        figures = {}
        for count in (3, 60):
            export = self.small_export("srv-%d" % count, paragraph_pages(count))
            server = hs.PythonHttp(export.root, self.work.folder("python-%d" % count)).start()
            self.addCleanup(server.stop)
            program = qh.Program(self.work.path("prog-%d" % count))
            hs.configure(program, server.url("/"))
            figures[count] = self.valgrind(program, "SYNC")
            self.assertCacheEquals(program, export, "EN")
            server.stop()
            self.report("SYNC of %d pages over HTTP" % count, figures[count])
        self.assertEqual(figures[3][0], figures[60][0])


if __name__ == "__main__":
    unittest.main()

#!/usr/bin/python3
"""SYNC against a web server of our own that answers one page badly, one
way after another: an endless body, a length above the listed size, a body
cut short, a status line or header without end, a chunk size past 32 bits,
redirect loops and redirects to https or another scheme, a web page for a
file, an unknown status.  After each the cache is as before (the pages
fetched before the bad one are whole, nothing of the bad one and no
temporary file stays) and the message says what happened."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import http_servers as hs  # noqa: E402
import quarvel_harness as qh  # noqa: E402
from test_batch import BatchTest, paragraph_pages  # noqa: E402


def head(status, fields=b""):
    return b"HTTP/1.1 " + status + b"\r\n" + fields + b"\r\n"


def endless(handler):
    handler.wfile.write(head(b"200 OK", b"Content-Type: text/plain\r\n"))
    try:
        for _ in range(20000):  # 160 MB at most: the client stops long before
            handler.wfile.write(b"x" * 8192)
    except OSError:
        pass
    return b"", True


CASES = [
    ("endless body", endless, "EN/{page}: bad checksum"),
    ("length above the list", lambda h: (head(b"200 OK", b"Content-Length: 900000000\r\n"), True),
     "EN/{page}: the server has 900000000 bytes, the list {size}"),
    ("cut short", lambda h: (head(b"200 OK", b"Content-Length: {size}\r\n") + b"TITLE=", True),
     "Download cut short: the server closed the connection"),
    ("status line without end", lambda h: (b"HTTP/1.1 200 " + b"x" * 5000, True),
     "Bad HTTP answer: a status line over 1 KB"),
    ("header without end", lambda h: (b"HTTP/1.1 200 OK\r\nX: " + b"y" * 5000, True),
     "Bad HTTP answer: a header line over 1 KB"),
    ("header lines without end", lambda h: (b"HTTP/1.1 200 OK\r\n" + b"X: y\r\n" * 500, True),
     "Bad HTTP answer: more than 100 header lines"),
    ("chunk past 32 bits",
     lambda h: (head(b"200 OK", b"Transfer-Encoding: chunked\r\n") + b"1FFFFFFFF\r\nx", True),
     "Bad HTTP answer: a chunk size past 32 bits"),
    ("redirect loop", lambda h: (head(b"302 Found", b"Location: " + h.path.encode() +
                                      b"\r\nContent-Length: 0\r\n"), False),
     "Redirect loop: {path}"),
    ("redirect to https", lambda h: (head(b"301 Moved", b"Location: https://127.0.0.1/x\r\n"
                                          b"Content-Length: 0\r\n"), False),
     "Redirect to https (needs PROXY): https://127.0.0.1/x"),
    ("redirect to ftp", lambda h: (head(b"301 Moved", b"Location: ftp://127.0.0.1/x\r\n"
                                        b"Content-Length: 0\r\n"), False),
     "Redirect to another scheme: ftp://127.0.0.1/x"),
    ("soft 404", lambda h: (head(b"200 OK", b"Content-Type: text/html\r\nContent-Length: 15\r\n")
                            + b"<html>no</html>", False),
     "Cannot download /EN/{page}: a web page came instead"),
    ("503", lambda h: (head(b"503 Service \x1bUnavailable", b"Content-Length: 0\r\n"), False),
     "HTTP error: 503 Service ?Unavailable"),
]


class HostileHttpTest(BatchTest):

    def test_every_bad_answer_leaves_the_cache_as_it_was(self):
        export = self.small_export("wiki", paragraph_pages(6, lines=40))
        pages = export.page_names("EN")
        bad = pages[3]
        size = len(export.read("EN", bad))
        for what, answer, message in CASES:
            with self.subTest(what):
                def sized(handler, answer=answer):
                    data, close = answer(handler)
                    return data.replace(b"{size}", str(size).encode()), close
                server = hs.HostileHttp(export.root, bad, sized).start()
                self.addCleanup(server.stop)
                program = qh.Program(self.work.path("prog-" + what.replace(" ", "-")))
                hs.configure(program, server.url("/"))
                run = self.runFails(program, "SYNC", timeout=90)
                path = [p for p in server.served if p.endswith(bad)][0]
                wanted = message.format(page=bad, size=size, path=path)
                self.assertEqual(run.errors, ["Error: " + wanted], run.describe())
                self.assertLess(run.seconds, 30, run.describe())
                self.assertStoppedAt(program, export, bad, whole=pages[:3])
                self.assertCacheSound(program, export, "EN")
                # Nothing large was written: the cache holds the export's
                # files and no more than their size.
                total = sum(len(data) for data in program.cached("EN").values())
                self.assertLess(total, 2 * sum(len(export.read("EN", n)) for n in pages) +
                                len(export.wiki_ini()) + 65536)
                server.stop()


if __name__ == "__main__":
    unittest.main()

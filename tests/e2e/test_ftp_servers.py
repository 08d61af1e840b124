#!/usr/bin/python3
"""The demo wiki from the FTP servers that sites really run: SYNC, SHOW and
the browser's F5 against vsftpd (and proftpd, when it is installed instead:
Debian lets only one of them in) on 127.0.0.1, serving the export to an
anonymous login, and against the tests' own pyftpdlib server.  The daemons
need root; without it, or without the daemon, the test says so and is
skipped."""

import os
import socket
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import quarvel_harness as qh  # noqa: E402
from test_batch import BatchTest  # noqa: E402
from keys import ESC, F5  # noqa: E402
from program_terminal import start_terminal  # noqa: E402

ANONYMOUS_PASSWORD = "reader@velkarro.example"


def greeting(port, seconds, process):
    """The first line a server on 127.0.0.1:port sends, or None."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline and process.poll() is None:
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=2) as probe:
                data = b""
                while not data.endswith(b"\n"):
                    chunk = probe.recv(512)
                    if not chunk:
                        break
                    data += chunk
                return data.decode("latin-1").strip()
        except OSError:
            time.sleep(0.1)
    return None


class DaemonServer(qh.Daemon):
    """vsftpd or proftpd in the foreground, serving root to anonymous."""

    root_for = "serve an anonymous login"

    def __init__(self, kind, root, folder):
        qh.Daemon.__init__(self, root, folder)
        self.kind = kind
        self.program = "/usr/sbin/" + kind
        self.log_name = kind + ".log"
        self.user = "anonymous"
        self.password = ANONYMOUS_PASSWORD

    def configuration(self):
        empty = os.path.join(self.folder, "empty")
        os.makedirs(empty, exist_ok=True)
        if self.kind == "vsftpd":
            return ["/usr/sbin/vsftpd", os.path.join(self.folder, "vsftpd.conf")], "\n".join([
                "listen=YES", "listen_ipv6=NO", "listen_address=127.0.0.1",
                "listen_port=%d" % self.port, "background=NO",
                "anonymous_enable=YES", "local_enable=NO", "write_enable=NO",
                "anon_root=%s" % self.root, "no_anon_password=NO",
                "connect_from_port_20=NO", "secure_chroot_dir=%s" % empty,
                # The sandboxes need kernel features a container may lack.
                "seccomp_sandbox=NO", "isolate=NO", "isolate_network=NO",
                "xferlog_enable=NO", "dirmessage_enable=NO", "hide_ids=YES",
                "ftpd_banner=QUARVEL test server (vsftpd)", ""])
        scoreboard = os.path.join(self.folder, "proftpd.scoreboard")
        return ["/usr/sbin/proftpd", "--nodaemon", "-c",
                os.path.join(self.folder, "proftpd.conf")], "\n".join([
                    'ServerName "QUARVEL test server (proftpd)"', "ServerType standalone",
                    "DefaultServer on", "Port %d" % self.port, "DefaultAddress 127.0.0.1",
                    "SocketBindTight on", "UseIPv6 off", "User nobody", "Group nogroup",
                    "PidFile %s" % os.path.join(self.folder, "proftpd.pid"),
                    "ScoreboardFile %s" % scoreboard,
                    "DelayTable %s" % os.path.join(self.folder, "proftpd.delay"),
                    "WtmpLog off", "UseReverseDNS off",
                    "RequireValidShell off",
                    "<Anonymous %s>" % self.root, "  User ftp", "  Group nogroup",
                    "  UserAlias anonymous ftp", "  RequireValidShell off",
                    "  <Limit WRITE>", "    DenyAll", "  </Limit>", "</Anonymous>", ""])

    def command(self):
        command, text = self.configuration()
        with open(command[-1], "w") as handle:
            handle.write(text)
        return command

    def ready(self):
        first = greeting(self.port, 10, self.process)
        return first is not None and first.startswith("220"), " (%r)" % (first,)


class DaemonTest(BatchTest):
    kind = None

    def setUp(self):
        BatchTest.setUp(self)
        self.export = qh.copy_export(qh.demo_export(), self.work.path("export"))
        qh.readable(self.export.root)
        if self.kind == "pyftpdlib":
            self.daemon = self.serve(self.export.root)
            return
        self.daemon = DaemonServer(self.kind, self.export.root, self.work.folder(self.kind))
        self.addCleanup(self.daemon.stop)
        self.daemon.start()

    def test_sync_show_and_f5(self):
        program = self.program("prog", server=self.daemon, PATH="/")
        run = self.runOk(program, "SYNC", timeout=120)
        pages = len(self.export.index_lines("EN"))
        self.assertEqual(run.lines[-1], "EN: export #%d, %d pages, %d downloaded"
                         % (self.export.generation(), pages, len(self.export.page_names("EN"))))
        self.assertCacheEquals(program, self.export, "EN")

        # SHOW, from the cache and with a download, against what the same
        # export gives through the test server.
        reference = self.program("reference", server=self.serve(self.export.root), PATH="/")
        routes = [line.split("\t")[5] for line in self.export.index_lines("HU")][:3]
        for route in routes:
            with self.subTest(route=route):
                wanted = self.runOk(reference, "SHOW", route, "HU").lines
                self.assertEqual(self.runOk(program, "SHOW", route, "HU").lines, wanted)
        self.assertEqual(len([n for n in program.cached("HU") if n.startswith("P")]), len(routes))

        # The browser: F5 finds the export that appeared since the start.
        terminal = start_terminal(self, program)
        terminal.wait_for(lambda: "export #" in terminal.status_line(), "the first refresh", 60)
        self.assertEqual(" %d pages, export #%d" % (pages, self.export.generation()),
                         terminal.status_line())
        self.export.set_generation(self.export.generation() + 1)
        wanted = "export #%d" % self.export.generation()
        terminal.type(F5)
        terminal.wait_for(lambda: wanted in terminal.status_line(), "the refresh of F5", 60)
        self.assertEqual(" %d pages, export #%d (new)" % (pages, self.export.generation()),
                         terminal.status_line())
        terminal.type(F5)
        terminal.wait_for(lambda: terminal.status_line() == " %d pages, export #%d"
                          % (pages, self.export.generation()), "the second F5", 60)
        terminal.type(ESC)
        terminal.wait_end()
        self.assertCacheEquals(program, self.export, "EN")


class PyftpdlibTest(DaemonTest):
    kind = "pyftpdlib"


class VsftpdTest(DaemonTest):
    kind = "vsftpd"


class ProftpdTest(DaemonTest):
    kind = "proftpd"


del DaemonTest

if __name__ == "__main__":
    unittest.main()

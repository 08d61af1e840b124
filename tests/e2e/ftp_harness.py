#!/usr/bin/python3
"""A real FTP server on 127.0.0.1 for the end-to-end tests (pyftpdlib).

    ftp_harness.py --root FOLDER --user NAME --password WORD [--port N]
                   [--events FILE] [--die-in-retr N] [--endless NAME]
                   [--stall-quit SECONDS] [--refuse-login LINES]
                   [--exit-on-stdin-eof]

Serves FOLDER read-only to one user.  Once it listens it prints one line,
"PORT <number>", on standard output (--port 0, the default, takes a free
port).  With --events every login, RETR and finished or broken transfer is
appended to FILE as a tab-separated line "EVENT<TAB>SESSION<TAB>DETAIL",
where SESSION names the control connection, so that a test can count
logins and see which file went over which session.

With --exit-on-stdin-eof it also ends when its standard input closes, so
that a test that is killed before its cleanups takes its server along.

--die-in-retr N makes the server die in the middle of the N-th RETR of its
life (counted over all sessions): it sends the first half of that file on
the data connection and then the whole process ends at once, as a server
that crashes or loses its power does; the kernel closes its sockets.

--endless NAME answers every RETR of a file called NAME (in any folder)
with data that never ends, as a hostile or broken server might; the event
log gets "ENDLESS" with the file's path.

--stall-quit SECONDS makes the first QUIT of the server's life wait that
long before it is answered (its "QUIT" event is written first), so that a
test can press Ctrl-Break while the client waits for the answer.

--refuse-login LINES answers every PASS with these reply lines, separated
by "|" (such as "530-First|530 Last"), whatever the password: a server
that refuses the login and repeats what it was given.
"""

import argparse
import logging
import os
import sys
import threading
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer


class EventLog:
    def __init__(self, path):
        self.handle = open(path, "a", buffering=1, encoding="utf-8") if path else None

    def write(self, event, session, detail=""):
        if self.handle is not None:
            self.handle.write("%s\t%s\t%s\n" % (event, session, detail))
            self.handle.flush()


class DyingProducer:
    """Hands out the first half of a file, then ends the process.

    asynchat asks for the next chunk only after the previous one was taken
    by the kernel, so the half really is on its way when the server dies.
    """

    def __init__(self, data, events, session, path):
        self.data = data[:max(1, len(data) // 2)]
        self.events = events
        self.session = session
        self.path = path
        self.given = False

    def more(self):
        if not self.given:
            self.given = True
            return self.data
        self.events.write("DIED", self.session, "%s after %d bytes" % (self.path, len(self.data)))
        os._exit(0)


class EndlessProducer:
    """Hands out data for as long as anyone takes it."""

    chunk = b"E" * 65536

    def more(self):
        return self.chunk


def exit_when_stdin_closes():
    try:
        while sys.stdin.buffer.read(4096):
            pass
    except OSError:
        pass
    os._exit(0)


def make_handler(events, die_in_retr, endless=None, stall_quit=0.0, refuse_login=None):
    counter = {"retr": 0, "quit": 0}

    class Handler(FTPHandler):
        banner = "QUARVEL test server ready."

        def session(self):
            return "%s:%s" % (self.remote_ip, self.remote_port)

        def on_connect(self):
            events.write("CONNECT", self.session())

        def on_disconnect(self):
            events.write("DISCONNECT", self.session())

        def on_login(self, username):
            events.write("LOGIN", self.session(), username)

        def on_login_failed(self, username, password):
            events.write("LOGIN-FAILED", self.session(), username)

        def on_file_sent(self, file):
            events.write("SENT", self.session(), self.fs.fs2ftp(file))

        def on_incomplete_file_sent(self, file):
            events.write("INCOMPLETE", self.session(), self.fs.fs2ftp(file))

        def ftp_PASS(self, line):
            if refuse_login is None:
                return FTPHandler.ftp_PASS(self, line)
            events.write("LOGIN-FAILED", self.session(), self.username)
            self.push("".join(part + "\r\n" for part in refuse_login.split("|")))
            self.username = ""
            return None

        def ftp_QUIT(self, line):
            counter["quit"] += 1
            if counter["quit"] == 1 and stall_quit > 0:
                events.write("QUIT", self.session())
                # The whole server waits: nothing else may answer meanwhile.
                time.sleep(stall_quit)
            return FTPHandler.ftp_QUIT(self, line)

        def ftp_RETR(self, file):
            counter["retr"] += 1
            shown = self.fs.fs2ftp(file)
            events.write("RETR", self.session(), shown)
            if endless and os.path.basename(shown) == endless:
                events.write("ENDLESS", self.session(), shown)
                self.push_dtp_data(EndlessProducer(), isproducer=True, file=None, cmd="RETR")
                return file
            if counter["retr"] != die_in_retr:
                return FTPHandler.ftp_RETR(self, file)
            try:
                with open(file, "rb") as handle:
                    data = handle.read()
            except OSError as problem:
                self.respond("550 %s." % problem.strerror)
                return None
            producer = DyingProducer(data, events, self.session(), shown)
            self.push_dtp_data(producer, isproducer=True, file=None, cmd="RETR")
            return file

    return Handler


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--events")
    parser.add_argument("--die-in-retr", type=int, default=0)
    parser.add_argument("--endless")
    parser.add_argument("--stall-quit", type=float, default=0.0)
    parser.add_argument("--refuse-login")
    parser.add_argument("--exit-on-stdin-eof", action="store_true")
    parser.add_argument("--rate", type=int, default=0,
                        help="bytes a second sent on each data connection (0: no limit)")
    args = parser.parse_args(argv)

    logging.basicConfig(level=logging.WARNING, stream=sys.stderr)
    events = EventLog(args.events)
    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, os.path.abspath(args.root), perm="elr")
    handler = make_handler(events, args.die_in_retr, args.endless, args.stall_quit,
                           args.refuse_login)
    handler.authorizer = authorizer
    handler.passive_ports = None
    if args.rate:
        # A slow line, so that a transfer lasts long enough to report progress.
        dtp = type("SlowDTPHandler", (ThrottledDTPHandler,), {"write_limit": args.rate})
        handler.dtp_handler = dtp
    server = FTPServer(("127.0.0.1", args.port), handler)
    server.max_cons = 64
    if args.exit_on_stdin_eof:
        threading.Thread(target=exit_when_stdin_closes, daemon=True).start()
    sys.stdout.write("PORT %d\n" % server.socket.getsockname()[1])
    sys.stdout.flush()
    try:
        server.serve_forever(handle_exit=True)
    finally:
        server.close_all()
    return 0


if __name__ == "__main__":
    sys.exit(main())

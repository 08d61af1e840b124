#!/usr/bin/python3
"""A real FTP server for the tests: pyftpdlib on 127.0.0.1 with one user
and one folder.

    ftp_server.py --root DIR --user NAME --password WORD [--port N]
                  [--exit-on-stdin-eof] [--max-connections N]

It prints "PORT <n>" on a line of its own once it listens (port 0, the
default, lets the system choose) and serves until SIGTERM or SIGINT, or,
with --exit-on-stdin-eof, until its standard input closes: a test that
dies without stopping the server then takes it along.
"""

import argparse
import logging
import os
import signal
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def parse_arguments(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", required=True, help="folder served as /")
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--max-connections", type=int, default=64)
    parser.add_argument("--exit-on-stdin-eof", action="store_true")
    return parser.parse_args(argv)


def stop_when_stdin_closes():
    # os.read, not sys.stdin: a daemon thread blocked in a buffered read
    # would hold its lock while the interpreter shuts down.
    try:
        while os.read(0, 4096):
            pass
    except OSError:
        pass
    os.kill(os.getpid(), signal.SIGTERM)


def main(argv):
    arguments = parse_arguments(argv)
    # Only problems are worth a line: a test's output is not a log.
    logging.basicConfig(level=logging.WARNING, stream=sys.stderr)
    logging.getLogger("pyftpdlib").setLevel(logging.WARNING)

    authorizer = DummyAuthorizer()
    authorizer.add_user(arguments.user, arguments.password, os.path.abspath(arguments.root), perm="elr")
    handler = type("TestHandler", (FTPHandler,), {})
    handler.authorizer = authorizer
    handler.banner = "QUARVEL test server ready"
    # A refused login answers at once instead of after the usual pause.
    handler.auth_failed_timeout = 0

    server = FTPServer((arguments.host, arguments.port), handler)
    server.max_cons = arguments.max_connections
    port = server.socket.getsockname()[1]

    def stop(signum, frame):
        raise KeyboardInterrupt

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    if arguments.exit_on_stdin_eof:
        threading.Thread(target=stop_when_stdin_closes, daemon=True).start()

    print("PORT %d" % port, flush=True)
    try:
        server.serve_forever(handle_exit=False)
    except KeyboardInterrupt:
        pass
    finally:
        server.close_all()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

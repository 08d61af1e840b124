"""What the end-to-end tests share: a throw-away program folder with a copy
of the real binary, a real FTP server on 127.0.0.1, exports made by the
project's own export builder, and snapshots of folders.

Every file a test makes lives under a folder from tempfile.mkdtemp that the
test removes again; servers are stopped by the test's cleanups, and by an
exit hook should a test die before its cleanups run.
"""

import atexit
import hashlib
import os
import re
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.environ.get("QUARVEL_SOURCE") or os.path.dirname(os.path.dirname(HERE))
BUILDER = os.path.join(SOURCE, "builder", "build_export.py")
DEMO_SOURCE = os.path.join(SOURCE, "demo", "wiki")
FTP_SERVER = os.path.join(HERE, "ftp_harness.py")
PYTHON = "/usr/bin/python3"

FTP_USER = "quarvel"
FTP_PASSWORD = "velka-1998"

SANITIZER_MARKS = (b"AddressSanitizer", b"UndefinedBehaviorSanitizer", b"LeakSanitizer",
                   b"runtime error:", b"ERROR: ")
# Distinct exit codes for the sanitizers, so that a report can never pass
# for the program's own status 1.
SANITIZER_EXIT = 86


def binary():
    """The quarvel binary under test, or None when there is none."""
    path = os.environ.get("QUARVEL_BIN")
    if not path:
        build = os.environ.get("QUARVEL_BUILD") or os.path.join(SOURCE, "build")
        path = os.path.join(build, "quarvel")
    return path if os.path.isfile(path) and os.access(path, os.X_OK) else None


def sanitized():
    return os.environ.get("QUARVEL_SANITIZED", "").strip().upper() in ("1", "ON", "TRUE", "YES")


# ---------------------------------------------------------------- folders

_workspaces = []


class Workspace:
    """A temporary folder for one test; close() removes it."""

    def __init__(self, prefix="quarvel-e2e-"):
        self.root = tempfile.mkdtemp(prefix=prefix)
        _workspaces.append(self)

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def folder(self, *parts):
        path = self.path(*parts)
        os.makedirs(path, exist_ok=True)
        return path

    def close(self):
        shutil.rmtree(self.root, ignore_errors=True)
        if self in _workspaces:
            _workspaces.remove(self)


def snapshot(root, skip=()):
    """Every file and folder under root: relative path -> what it is and holds."""
    found = {}
    skipped = [os.path.join(root, s) for s in skip]
    for folder, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if os.path.join(folder, d) not in skipped]
        for name in dirs:
            found[os.path.relpath(os.path.join(folder, name), root)] = ("dir",)
        for name in files:
            full = os.path.join(folder, name)
            if full in skipped:
                continue
            info = os.lstat(full)
            with open(full, "rb") as handle:
                digest = hashlib.sha256(handle.read()).hexdigest()
            found[os.path.relpath(full, root)] = ("file", info.st_size, info.st_mtime_ns, digest)
    return found


def changes(before, after):
    """Paths added, removed or changed between two snapshots."""
    return sorted(path for path in set(before) | set(after) if before.get(path) != after.get(path))


def free_port():
    """A port on 127.0.0.1 where nothing listens (just now)."""
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


_held_ports = []


def dead_port():
    """A port on 127.0.0.1 that refuses every connection for the rest of the
    run: it stays bound without listening, so that no test server started
    meanwhile by a test running beside this one can take it."""
    holder = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    holder.bind(("127.0.0.1", 0))
    _held_ports.append(holder)
    return holder.getsockname()[1]


# ---------------------------------------------------------------- exports

def crc32(data):
    return zlib.crc32(data) & 0xFFFFFFFF


def page_file_name(number):
    return "P%07u.TXT" % number


def page_source(title, route, body, updated="2024-01-01", **fields):
    """The text of one wiki source page (header, empty line, body)."""
    header = ["title: %s" % title, "route: %s" % route, "updated: %s" % updated]
    header += ["%s: %s" % (key, value) for key, value in fields.items()]
    if isinstance(body, (list, tuple)):
        body = "\n".join(body)
    return "\n".join(header) + "\n\n" + body + "\n"


def write_source(folder, pages, languages=None, name="Test wiki", web=None):
    """A wiki source folder: pages is {language: {relative file: text}}."""
    languages = languages or list(pages)
    os.makedirs(folder, exist_ok=True)
    conf = ["name = %s" % name, "languages = %s" % ", ".join(languages)]
    if web:
        conf.append("web = %s" % web)
    with open(os.path.join(folder, "wiki.conf"), "w", encoding="utf-8") as handle:
        handle.write("\n".join(conf) + "\n")
    for language in languages:
        os.makedirs(os.path.join(folder, language), exist_ok=True)
        for relative, text in pages.get(language, {}).items():
            path = os.path.join(folder, language, relative)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as handle:
                handle.write(text)
    return folder


def add_page(source, name, title, body, language="EN"):
    """Adds the page name.txt, at the route /name, to a wiki source folder."""
    with open(os.path.join(source, language, name + ".txt"), "w", encoding="utf-8") as handle:
        handle.write(page_source(title, "/" + name, body))


def build_export(source, output, generation=None, options=()):
    """Runs the project's export builder; returns the export's folder."""
    command = [PYTHON, BUILDER, source, output] + list(options)
    if generation is not None:
        command += ["--generation", str(generation)]
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
    if done.returncode != 0:
        raise AssertionError("the export builder failed on %s:\n%s%s" % (
            source, done.stdout.decode("utf-8", "replace"), done.stderr.decode("utf-8", "replace")))
    return output


_demo = {}


def demo_export():
    """The demo wiki's export, built once per test run (read it, copy it, never edit it)."""
    if "export" not in _demo:
        work = Workspace("quarvel-demo-")
        atexit.register(work.close)
        source = work.path("source")
        shutil.copytree(DEMO_SOURCE, source)
        _demo["export"] = build_export(source, work.path("export"))
    return _demo["export"]


def copy_export(export, target):
    shutil.copytree(export, target)
    return Export(target)


def parse_file_list(data):
    """FILES.LST as [(crc, size, name)], in order."""
    entries = []
    for line in data.decode("latin-1").splitlines():
        fields = line.split()
        if len(fields) >= 3:
            entries.append((int(fields[0], 16), int(fields[1]), fields[2]))
    return entries


class Export:
    """A built export on disk, as the server shows it."""

    def __init__(self, root):
        self.root = root

    def path(self, language, name=""):
        return os.path.join(self.root, language, name) if name else os.path.join(self.root, language)

    def read(self, language, name):
        with open(self.path(language, name), "rb") as handle:
            return handle.read()

    def write(self, language, name, data):
        with open(self.path(language, name), "wb") as handle:
            handle.write(data)
        if name == "FILES.LST":
            # A server edited by hand still publishes a descriptor that
            # agrees with its lists; tests that want it to disagree say so.
            self.set_list_check(language, data)

    def set_list_check(self, language, data):
        """Gives the FILES_xx line of WIKI.INI the CRC-32 and size of data."""
        line = b"FILES_%s=%08X %d" % (language.encode(), crc32(data), len(data))
        ini = self.wiki_ini()
        pattern = rb"(?m)^FILES_" + language.encode() + rb"=.*$"
        if re.search(pattern, ini):
            self.set_wiki_ini(re.sub(pattern, lambda match: line, ini))

    def wiki_ini(self):
        with open(os.path.join(self.root, "WIKI.INI"), "rb") as handle:
            return handle.read()

    def set_wiki_ini(self, data):
        with open(os.path.join(self.root, "WIKI.INI"), "wb") as handle:
            handle.write(data)

    def generation(self):
        match = re.search(rb"^GENERATION=(\d+)", self.wiki_ini(), re.M)
        return int(match.group(1))

    def set_generation(self, generation):
        self.set_wiki_ini(re.sub(rb"(?m)^GENERATION=\d+", b"GENERATION=%d" % generation,
                                 self.wiki_ini()))

    def file_list(self, language):
        return parse_file_list(self.read(language, "FILES.LST"))

    def listed_names(self, language):
        return [name for _, _, name in self.file_list(language)]

    def page_names(self, language):
        return [name for name in self.listed_names(language) if re.match(r"P\d{7}\.TXT$", name)]

    def index_lines(self, language):
        return self.read(language, "INDEX.TXT").decode("utf-8").splitlines()

    def page_number(self, language, route):
        for line in self.index_lines(language):
            fields = line.split("\t")
            if fields[5] == route:
                return int(fields[0])
        raise KeyError(route)

    def page_file(self, language, route):
        return page_file_name(self.page_number(language, route))

    def relist(self, language, name, data):
        """Writes a file and gives it the matching size and CRC-32 in FILES.LST."""
        self.write(language, name, data)
        lines = self.read(language, "FILES.LST").decode("latin-1").split("\n")
        for k, line in enumerate(lines):
            fields = line.split()
            if len(fields) >= 3 and fields[2] == name:
                lines[k] = "%08X %d %s" % (crc32(data), len(data), name)
                break
        else:
            raise KeyError(name)
        self.write(language, "FILES.LST", "\n".join(lines).encode("latin-1"))


# ---------------------------------------------------------------- FTP server

_servers = []


def _stop_all_servers():
    for server in list(_servers):
        server.stop()


atexit.register(_stop_all_servers)


def _terminated(signum, frame):
    # A test run stopped from outside (a time-out of the test runner) still
    # takes its servers along and leaves no folder behind.
    _stop_all_servers()
    for work in list(_workspaces):
        work.close()
    os._exit(128 + signum)


signal.signal(signal.SIGTERM, _terminated)


def end_process(process):
    """SIGTERM to a process that still runs, SIGKILL should it not end
    within 5 s; returns once it has ended."""
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait(timeout=5)


def wait_listening(port, process, seconds=10):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline and (process is None or process.poll() is None):
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=1):
                return True
        except OSError:
            time.sleep(0.05)
    return False


def readable(root):
    """A daemon's worker reads the export as an unprivileged user."""
    for folder, _, files in os.walk(root):
        os.chmod(folder, 0o755)
        for name in files:
            os.chmod(os.path.join(folder, name), 0o644)
    parent = os.path.dirname(root)
    while parent not in ("/", ""):
        os.chmod(parent, os.stat(parent).st_mode | 0o005)
        parent = os.path.dirname(parent)


class Daemon:
    """A server program of the system (a web or FTP server) in the
    foreground, stopped at the end of the test; a test is skipped where the
    program is not installed, needs root, or does not start."""

    program = None
    needs_root = True
    # What root is needed for, in the reason a test is skipped.
    root_for = "serve the export"
    log_name = "output.log"

    def __init__(self, root, folder):
        self.root = root
        self.folder = folder
        os.makedirs(folder, exist_ok=True)
        self.port = free_port()
        self.process = None

    def command(self):
        raise NotImplementedError

    def ready(self):
        """Whether it serves on its port, and a note on what it said."""
        return wait_listening(self.port, self.process), ""

    def start(self):
        if not os.path.exists(self.program):
            raise unittest.SkipTest("%s is not installed" % self.program)
        if self.needs_root and os.geteuid() != 0:
            raise unittest.SkipTest("%s needs root to %s" % (self.program, self.root_for))
        command = self.command()
        self.log = open(os.path.join(self.folder, self.log_name), "wb")
        self.process = subprocess.Popen(command, stdin=subprocess.DEVNULL,
                                        stdout=self.log, stderr=subprocess.STDOUT,
                                        cwd=self.folder)
        serving, note = self.ready()
        if not serving:
            self.stop()
            with open(self.log.name, "rb") as handle:
                said = handle.read().decode("utf-8", "replace")
            raise unittest.SkipTest("%s did not start on 127.0.0.1:%d%s: %s"
                                    % (self.program, self.port, note, said[-500:]))
        return self

    def stop(self):
        if self.process is not None:
            end_process(self.process)
            self.process = None
            self.log.close()


class FtpServer:
    """The test FTP server (ftp_harness.py) in a process of its own."""

    def __init__(self, root, log_folder, port=0, die_in_retr=0, user=FTP_USER,
                 password=FTP_PASSWORD, endless=None, stall_quit=0, rate=0, refuse_login=None):
        self.root = root
        self.user = user
        self.password = password
        self.wanted_port = port
        self.die_in_retr = die_in_retr
        self.endless = endless
        self.stall_quit = stall_quit
        self.rate = rate
        self.refuse_login = refuse_login
        os.makedirs(log_folder, exist_ok=True)
        handle, self.events_path = tempfile.mkstemp(prefix="events-", suffix=".log",
                                                    dir=log_folder)
        os.close(handle)
        self.stderr_path = self.events_path.replace("events-", "stderr-")
        self.process = None
        self.port = None

    def start(self):
        command = [PYTHON, FTP_SERVER, "--root", self.root, "--user", self.user,
                   "--password", self.password, "--port", str(self.wanted_port),
                   "--events", self.events_path, "--exit-on-stdin-eof"]
        if self.die_in_retr:
            command += ["--die-in-retr", str(self.die_in_retr)]
        if self.endless:
            command += ["--endless", self.endless]
        if self.stall_quit:
            command += ["--stall-quit", str(self.stall_quit)]
        if self.rate:
            command += ["--rate", str(self.rate)]
        if self.refuse_login:
            command += ["--refuse-login", self.refuse_login]
        self._stderr = open(self.stderr_path, "ab")
        # The server lives as long as this pipe is open: when the tests are
        # killed, it goes with them.
        self.process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=self._stderr)
        _servers.append(self)
        deadline = time.monotonic() + 15
        line = b""
        while not line.endswith(b"\n") and time.monotonic() < deadline:
            ready, _, _ = select.select([self.process.stdout], [], [], 0.5)
            if ready:
                chunk = os.read(self.process.stdout.fileno(), 64)
                if not chunk:
                    break
                line += chunk
        match = re.match(rb"PORT (\d+)\n", line)
        if not match:
            self.stop()
            raise AssertionError("the FTP server did not start: %r %s" % (line, self.stderr()))
        self.port = int(match.group(1))
        return self

    def stderr(self):
        try:
            with open(self.stderr_path, "rb") as handle:
                return handle.read().decode("utf-8", "replace")
        except OSError:
            return ""

    def running(self):
        return self.process is not None and self.process.poll() is None

    def wait_end(self, timeout=10):
        """For a server told to die: wait until it has."""
        try:
            self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return False
        return True

    def stop(self):
        if self.process is not None:
            end_process(self.process)
            self.process.stdin.close()
            self.process.stdout.close()
            self._stderr.close()
            self.process = None
        if self in _servers:
            _servers.remove(self)

    def events(self):
        """[(event, session, detail)] in the order they happened."""
        try:
            with open(self.events_path, encoding="utf-8") as handle:
                return [tuple((line.rstrip("\n").split("\t") + ["", ""])[:3]) for line in handle]
        except OSError:
            return []

    def mark(self):
        """A position in the event log; events(since=mark) would be later ones."""
        return len(self.events())

    def logins(self, since=0):
        return [session for event, session, _ in self.events()[since:] if event == "LOGIN"]

    def retrieved(self, since=0):
        """[(session, path)] of every RETR."""
        return [(session, detail) for event, session, detail in self.events()[since:]
                if event == "RETR"]

    def sent(self, since=0):
        return [detail for event, _, detail in self.events()[since:] if event == "SENT"]


# ---------------------------------------------------------------- program

class Run:
    """One finished run of the program."""

    def __init__(self, command, returncode, out, err, seconds):
        self.command = command
        self.returncode = returncode
        self.out = out
        self.err = err
        self.seconds = seconds

    @property
    def lines(self):
        """Standard output as lines of text (bytes shown as Latin-1), line ends taken off."""
        text = self.out.decode("latin-1")
        lines = text.split("\r\n")
        if lines and lines[-1] == "":
            lines.pop()
        return lines

    @property
    def errors(self):
        return [line for line in self.lines if line.startswith("Error: ")]

    def sanitizer_report(self):
        return any(mark in self.err for mark in SANITIZER_MARKS)

    def describe(self):
        return "%s -> %s\n--- stdout ---\n%s\n--- stderr ---\n%s" % (
            " ".join(self.command), self.returncode, self.out.decode("latin-1"),
            self.err.decode("utf-8", "replace")[-4000:])


class Program:
    """A program folder: a copy of the binary, QUARVEL.CFG and the stack's configuration."""

    def __init__(self, folder, source_binary=None):
        self.folder = folder
        os.makedirs(folder, exist_ok=True)
        source_binary = source_binary or binary()
        self.binary = os.path.join(folder, "quarvel")
        shutil.copy2(source_binary, self.binary)
        os.chmod(self.binary, 0o755)
        self.mtcp = os.path.join(folder, "MTCP.CFG")
        with open(self.mtcp, "w") as handle:
            handle.write("# the packet driver of the stand-in PC\r\nPACKETINT 0x60\r\n")
        self.settings = {}

    @property
    def cache(self):
        return os.path.join(self.folder, "CACHE")

    def language_folder(self, language):
        return os.path.join(self.cache, language)

    @property
    def config_path(self):
        return os.path.join(self.folder, "QUARVEL.CFG")

    def configure(self, server=None, **settings):
        """Writes QUARVEL.CFG; server= takes the port, user and password of an FtpServer."""
        values = {"SERVER": "127.0.0.1", "PORT": 21, "USER": FTP_USER, "PASSWORD": FTP_PASSWORD,
                  "PATH": "/", "LANG": "EN", "CODEPAGE": 437, "CACHE": ""}
        values.update(self.settings)
        if server is not None:
            values.update(PORT=server.port, USER=server.user, PASSWORD=server.password)
        values.update({key.upper(): value for key, value in settings.items()})
        self.settings = values
        with open(self.config_path, "w", encoding="latin-1", newline="") as handle:
            for key, value in values.items():
                handle.write("%s=%s\r\n" % (key, value))

    def environment(self, extra=None):
        env = dict(os.environ)
        # A UTF-8 locale, whatever the test run's own: the terminal tests
        # read what the program draws in it.
        env["LANG"] = "C.UTF-8"
        env.pop("LC_ALL", None)
        env.pop("LC_CTYPE", None)
        env["MTCPCFG"] = self.mtcp
        env["ASAN_OPTIONS"] = ("exitcode=%d:" % SANITIZER_EXIT) + env.get("ASAN_OPTIONS", "")
        env["UBSAN_OPTIONS"] = ("exitcode=%d:print_stacktrace=1:" % SANITIZER_EXIT) + \
            env.get("UBSAN_OPTIONS", "")
        env.update(extra or {})
        return env

    def run(self, *args, timeout=120, env=None, wrapper=(), cwd=None):
        command = list(wrapper) + [self.binary] + list(args)
        started = time.monotonic()
        try:
            done = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, timeout=timeout,
                                  env=self.environment(env), cwd=cwd or self.folder)
        except subprocess.TimeoutExpired as expired:
            raise AssertionError("%s did not end within %d s; it printed:\n%s" % (
                " ".join(command), timeout, (expired.stdout or b"").decode("latin-1")))
        return Run(command, done.returncode, done.stdout, done.stderr, time.monotonic() - started)

    def start(self, *args, env=None):
        """The program running in the background (a Popen)."""
        return subprocess.Popen([self.binary] + list(args), stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                env=self.environment(env), cwd=self.folder)

    def cache_export(self, export, language, leave_out=()):
        """Puts a language of the export in the cache as a SYNC would, less
        the page files named in leave_out."""
        folder = self.language_folder(language)
        shutil.copytree(export.path(language), folder)
        shutil.copy(os.path.join(export.root, "WIKI.INI"), folder)
        for name in leave_out:
            os.remove(os.path.join(folder, name))

    def cached(self, language):
        """{name: bytes} of the files in a language's cache folder."""
        folder = self.language_folder(language)
        found = {}
        if os.path.isdir(folder):
            for name in sorted(os.listdir(folder)):
                with open(os.path.join(folder, name), "rb") as handle:
                    found[name] = handle.read()
        return found


DOWNLOAD_NAME = re.compile(r"^_NEW.*\.TMP$", re.IGNORECASE)


def download_files(names):
    """The names of download files among names: a download that was never
    kept must leave none behind."""
    return sorted(name for name in names if DOWNLOAD_NAME.match(name))


def valgrind_allocations(stderr):
    """The allocation count of valgrind's heap summary, or None."""
    match = re.search(rb"total heap usage: ([\d,]+) allocs, ([\d,]+) frees, ([\d,]+) bytes",
                      stderr)
    if not match:
        return None
    return tuple(int(group.replace(b",", b"")) for group in match.groups())


def have_valgrind():
    return shutil.which("valgrind") is not None


if __name__ == "__main__":
    sys.exit("quarvel_harness.py is a module of the end-to-end tests")

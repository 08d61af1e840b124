"""Web servers on 127.0.0.1 for the tests of the export over HTTP: nginx and
lighttpd (Debian's, run as root in the foreground with a configuration in a
temporary folder), python3's http.server, tinyproxy as the proxy, and a
hostile server of our own that answers one file as a test asks.  Each one
logs what it served so that a test can count connections and requests."""

import http.server
import os
import socketserver
import threading

import quarvel_harness as qh


class WebDaemon(qh.Daemon):
    def url(self, path="/"):
        return "http://127.0.0.1:%d%s" % (self.port, path)


class Nginx(WebDaemon):
    program = "/usr/sbin/nginx"

    def __init__(self, root, folder, login=None, extra=""):
        WebDaemon.__init__(self, root, folder)
        self.login = login
        self.extra = extra
        self.access = os.path.join(folder, "access.log")

    def command(self):
        temp = os.path.join(self.folder, "temp")
        os.makedirs(temp, exist_ok=True)
        auth = ""
        if self.login is not None:
            # nginx takes a password in the clear with {PLAIN}: enough for a
            # test that the login reaches it, and nothing of crypt's.
            users = os.path.join(self.folder, "htpasswd")
            with open(users, "w") as handle:
                handle.write("%s:{PLAIN}%s\n" % self.login)
            auth = 'auth_basic "wiki"; auth_basic_user_file %s;' % users
        text = """
daemon off;
master_process off;
worker_processes 1;
pid %(folder)s/nginx.pid;
error_log %(folder)s/error.log;
events { worker_connections 64; }
http {
    types { text/plain txt; text/html html; }
    default_type application/octet-stream;
    log_format wiki '$connection $connection_requests $status $request_method $request_uri';
    access_log %(access)s wiki;
    client_body_temp_path %(temp)s; proxy_temp_path %(temp)s; fastcgi_temp_path %(temp)s;
    uwsgi_temp_path %(temp)s; scgi_temp_path %(temp)s;
    keepalive_requests 100000;
    server {
        listen 127.0.0.1:%(port)d;
        root %(root)s;
        %(auth)s
        %(extra)s
    }
}
""" % dict(folder=self.folder, access=self.access, temp=temp, port=self.port,
           root=self.root, auth=auth, extra=self.extra)
        path = os.path.join(self.folder, "nginx.conf")
        with open(path, "w") as handle:
            handle.write(text)
        return [self.program, "-p", self.folder, "-c", path]

    def requests(self):
        """[(connection, status, uri)] of the access log."""
        if not os.path.exists(self.access):
            return []
        found = []
        with open(self.access) as handle:
            for line in handle:
                fields = line.split()
                found.append((int(fields[0]), int(fields[2]), fields[4]))
        return found


class Lighttpd(WebDaemon):
    program = "/usr/sbin/lighttpd"

    def command(self):
        self.access = os.path.join(self.folder, "access.log")
        text = "\n".join([
            'server.document-root = "%s"' % self.root,
            'server.bind = "127.0.0.1"',
            "server.port = %d" % self.port,
            'server.errorlog = "%s"' % os.path.join(self.folder, "error.log"),
            'server.modules = ("mod_accesslog")',
            'accesslog.filename = "%s"' % self.access,
            'accesslog.format = "%%h %%s %%r"',
            'mimetype.assign = (".txt" => "text/plain", ".html" => "text/html")',
            'server.max-keep-alive-requests = 10000',
            ""])
        path = os.path.join(self.folder, "lighttpd.conf")
        with open(path, "w") as handle:
            handle.write(text)
        return [self.program, "-D", "-f", path]


class PythonHttp(WebDaemon):
    """python3's http.server: HTTP/1.0, one connection for each answer."""
    program = "/usr/bin/python3"
    needs_root = False

    def command(self):
        return [self.program, "-m", "http.server", str(self.port), "--bind", "127.0.0.1",
                "--directory", self.root]


class Tinyproxy(WebDaemon):
    program = "/usr/bin/tinyproxy"

    def command(self):
        self.logfile = os.path.join(self.folder, "tinyproxy.log")
        text = "\n".join([
            "Port %d" % self.port, "Listen 127.0.0.1", "Timeout 60",
            "LogFile \"%s\"" % self.logfile, "LogLevel Info", "MaxClients 10",
            "Allow 127.0.0.1", "ViaProxyName \"tinyproxy\"", ""])
        if os.geteuid() == 0:
            text += "User nobody\nGroup nogroup\n"
        path = os.path.join(self.folder, "tinyproxy.conf")
        with open(path, "w") as handle:
            handle.write(text)
        os.chmod(self.folder, 0o777)
        return [self.program, "-d", "-c", path]

    def address(self):
        return "127.0.0.1:%d" % self.port


class HostileHttp:
    """Serves the files of root over HTTP/1.1 with keep-alive; the file named
    in `bad` (its last path part) gets the raw answer of `answer(handler)`,
    which returns the bytes to send and whether to close afterwards."""

    def __init__(self, root, bad, answer):
        self.root = root
        self.bad = bad
        self.answer = answer
        self.served = []
        self.connections = 0
        owner = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def setup(self):
                http.server.BaseHTTPRequestHandler.setup(self)
                owner.connections += 1

            def log_message(self, *args):
                pass

            def do_GET(self):
                name = self.path.rsplit("/", 1)[-1]
                owner.served.append(self.path)
                if name == owner.bad:
                    data, close = owner.answer(self)
                    try:
                        self.wfile.write(data)
                        self.wfile.flush()
                    except OSError:
                        pass
                    self.close_connection = close
                    return
                path = os.path.join(owner.root, self.path.lstrip("/"))
                if not os.path.isfile(path):
                    self.send_response(404)
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                    return
                with open(path, "rb") as handle:
                    data = handle.read()
                self.send_response(200)
                self.send_header("Content-Length", str(len(data)))
                self.send_header("Content-Type", "text/plain")
                self.end_headers()
                self.wfile.write(data)

        class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
            daemon_threads = True
            allow_reuse_address = True

        self.server = Server(("127.0.0.1", 0), Handler)
        self.port = self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)

    def start(self):
        self.thread.start()
        return self

    def stop(self):
        self.server.shutdown()
        self.server.server_close()

    def url(self, path="/"):
        return "http://127.0.0.1:%d%s" % (self.port, path)


def configure(program, source, **settings):
    """QUARVEL.CFG with an http SOURCE; USER, PASSWORD and PROXY only when given."""
    values = {"SOURCE": source, "LANG": "EN", "CODEPAGE": 437}
    values.update({key.upper(): value for key, value in settings.items()})
    with open(program.config_path, "w", encoding="latin-1", newline="") as handle:
        for key, value in values.items():
            handle.write("%s=%s\r\n" % (key, value))

# shellcheck shell=sh
# What the benchmark scripts share, sourced by them (POSIX sh, as
# ftp_throughput.sh is): a work folder that goes when the script ends, and
# the test FTP server (tests/support/ftp_server.py) on 127.0.0.1.
#
#     . "$(dirname "$0")/bench_server.sh"
#     bench_begin                        # sets $work, a new folder under /tmp
#                                        # (kept at the end when BENCH_KEEP is set)
#     bench_serve ROOT USER PASSWORD     # sets $port; the server's messages
#                                        # go to $work/server.log
#     bench_serve_vsftpd ROOT            # the same with vsftpd (needs root),
#                                        # serving ROOT to an anonymous login
#     bench_nginx ROOT                   # nginx (root only) serving ROOT over
#                                        # HTTP: sets $http_port
#     bench_compare RUNS A B NAME_A NAME_B
#                                        # times the commands A and B in turns
#
# The server is stopped and $work removed however the script ends; Ctrl-C
# ends the script too, rather than letting it run on without its folder.

bench_root=$(cd "$(dirname "$0")/../.." && pwd)
bench_server_pid=
bench_nginx_pid=

bench_end() {
    if [ -n "$bench_nginx_pid" ]; then
        kill "$bench_nginx_pid" 2>/dev/null || true
        wait "$bench_nginx_pid" 2>/dev/null || true
        bench_nginx_pid=
    fi
    if [ -n "$bench_server_pid" ]; then
        kill "$bench_server_pid" 2>/dev/null || true
        wait "$bench_server_pid" 2>/dev/null || true
        bench_server_pid=
    fi
    if [ -n "${work:-}" ]; then
        if [ -n "${BENCH_KEEP:-}" ]; then
            echo "kept $work" >&2
        else
            rm -rf "$work"
        fi
    fi
}

bench_begin() {
    work=$(mktemp -d /tmp/quarvel-bench.XXXXXX)
    trap bench_end EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
}

# A port of 127.0.0.1 that nothing listens on now.
bench_free_port() {
    /usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Waits up to 15 s for a server started in the background, until the
# command given succeeds, while the process lives; otherwise shows its logs
# and ends the bench.
#   bench_wait_started NAME PID "LOG FILES" COMMAND...
bench_wait_started() {
    bench_name=$1
    bench_pid=$2
    bench_logs=$3
    shift 3
    bench_tries=0
    while [ "$bench_tries" -lt 150 ]; do
        "$@" 2>/dev/null && return 0
        kill -0 "$bench_pid" 2>/dev/null || break
        sleep 0.1
        bench_tries=$((bench_tries + 1))
    done
    echo "$bench_name did not start:" >&2
    # shellcheck disable=SC2086
    cat $bench_logs >&2
    exit 1
}

# The test server prints "PORT <n>" once it listens.
bench_port_said() {
    port=$(sed -n 's/^PORT \([0-9][0-9]*\)$/\1/p' "$work/server.port")
    [ -n "$port" ]
}

# vsftpd's greeting says it listens.
bench_greets() {
    /usr/bin/python3 -c 'import socket, sys
sys.exit(socket.create_connection(("127.0.0.1", int(sys.argv[1])), 1).recv(3) != b"220")' "$1"
}

bench_listens() {
    /usr/bin/python3 -c 'import socket, sys; socket.create_connection(("127.0.0.1", int(sys.argv[1])), 1)' "$1"
}

bench_serve() {
    /usr/bin/python3 "$bench_root/tests/support/ftp_server.py" --root "$1" --user "$2" \
        --password "$3" >"$work/server.port" 2>"$work/server.log" &
    bench_server_pid=$!
    bench_wait_started "the FTP server" "$bench_server_pid" "$work/server.log" bench_port_said
}

bench_serve_vsftpd() {
    [ -x /usr/sbin/vsftpd ] || { echo "vsftpd is not installed" >&2; exit 2; }
    [ "$(id -u)" -eq 0 ] || { echo "vsftpd needs root to serve an anonymous login" >&2; exit 2; }
    # The server's own user must reach the export.
    chmod 755 "$work"
    mkdir -p "$work/vsftpd-empty"
    port=$(bench_free_port)
    printf '%s\n' listen=YES listen_ipv6=NO listen_address=127.0.0.1 "listen_port=$port" \
        background=NO anonymous_enable=YES local_enable=NO write_enable=NO "anon_root=$1" \
        no_anon_password=NO connect_from_port_20=NO "secure_chroot_dir=$work/vsftpd-empty" \
        seccomp_sandbox=NO isolate=NO isolate_network=NO xferlog_enable=NO \
        dirmessage_enable=NO hide_ids=YES >"$work/vsftpd.conf"
    /usr/sbin/vsftpd "$work/vsftpd.conf" >"$work/server.log" 2>&1 &
    bench_server_pid=$!
    bench_wait_started vsftpd "$bench_server_pid" "$work/server.log" bench_greets "$port"
}
# nginx in the foreground with a configuration of its own in $work/nginx,
# one process, no log, keep-alive without a request limit.
bench_nginx() {
    http_port=$(bench_free_port)
    mkdir -p "$work/nginx/temp"
    chmod -R a+rX "$1"
    cat >"$work/nginx/nginx.conf" <<CONF
daemon off;
master_process off;
worker_processes 1;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 64; }
http {
    default_type application/octet-stream;
    access_log off;
    sendfile on;
    keepalive_requests 100000;
    client_body_temp_path $work/nginx/temp; proxy_temp_path $work/nginx/temp;
    fastcgi_temp_path $work/nginx/temp; uwsgi_temp_path $work/nginx/temp;
    scgi_temp_path $work/nginx/temp;
    server { listen 127.0.0.1:$http_port; root $1; }
}
CONF
    /usr/sbin/nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" >"$work/nginx/output.log" 2>&1 &
    bench_nginx_pid=$!
    bench_wait_started nginx "$bench_nginx_pid" "$work/nginx/output.log $work/nginx/error.log" \
        bench_listens "$http_port"
}

# The wall times of two commands, in one run, taking turns: farm-bench's
# ("--vs"), or BENCH_TIMER's when it names a runner that takes "--vs 'B' --
# A", or else paired runs with medians of the times and of the ratio.
bench_compare() {
    if [ -z "${BENCH_TIMER:-}" ] && command -v farm-bench >/dev/null; then
        BENCH_TIMER="farm-bench --timeout 900"
    fi
    if [ -n "${BENCH_TIMER:-}" ]; then
        # shellcheck disable=SC2086
        $BENCH_TIMER -n "$1" --vs "$3" -- $2
        return
    fi
    /usr/bin/python3 - "$@" <<'EOF'
import shlex, statistics, subprocess, sys, time

runs, a, b, name_a, name_b = int(sys.argv[1]), shlex.split(sys.argv[2]), shlex.split(sys.argv[3]), \
    sys.argv[4], sys.argv[5]

def once(command):
    started = time.monotonic()
    subprocess.run(command, check=True, stdin=subprocess.DEVNULL)
    return time.monotonic() - started

once(a), once(b)  # warm-up, not counted
times_a, times_b, ratios = [], [], []
for _ in range(runs):
    ta, tb = once(a), once(b)
    times_a.append(ta)
    times_b.append(tb)
    ratios.append(ta / tb)
for name, values in ((name_a, times_a), (name_b, times_b)):
    print("%-13s wall s: min %.3f  median %.3f  max %.3f"
          % (name, min(values), statistics.median(values), max(values)))
print("ratio %s / %s (paired): min %.2f  median %.2f  max %.2f"
      % (name_a, name_b, min(ratios), statistics.median(ratios), max(ratios)))
EOF
}

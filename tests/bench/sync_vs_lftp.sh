#!/usr/bin/env bash
# Times "quarvel SYNC" of the demo export into an empty cache against lftp
# mirroring the same files (WIKI.INI and the EN folder) from the same FTP
# server on 127.0.0.1, in one run, the two taking turns.
#
#   tests/bench/sync_vs_lftp.sh [QUARVEL_BINARY] [RUNS] [WORKLOAD] [SERVER]
#
# The binary defaults to $QUARVEL_BIN, then build/quarvel; RUNS to 11.
# WORKLOAD is demo (the demo wiki, the default), big (one page of 20 MiB)
# or many (600 pages of 2 KiB); the last two are generated and built with
# builder/build_export.py.  SERVER is the tests' own FTP server (test, the
# default) or vsftpd (run as root; an anonymous login).  Both
# commands start with an empty target folder and fetch one file at a time
# over passive FTP.  Before timing, both are run once and their files are
# compared with the export.
#
# The timing is done here (paired runs, medians of the wall time and of the
# ratio) unless BENCH_TIMER names a benchmark runner that takes
# "--vs 'COMMAND_B' -- COMMAND_A"; the two commands are then handed to it.
set -euo pipefail

. "$(dirname "$0")/bench_server.sh"
binary=${1:-${QUARVEL_BIN:-$bench_root/build/quarvel}}
runs=${2:-11}
workload=${3:-demo}
server=${4:-test}
python=/usr/bin/python3

[ -x "$binary" ] || { echo "no quarvel binary at $binary (build it first)" >&2; exit 2; }
command -v lftp >/dev/null || { echo "lftp is not installed (apt-get install lftp)" >&2; exit 2; }

bench_begin

case $workload in
demo) cp -r "$bench_root/demo/wiki" "$work/source" ;;
big | many) "$python" "$bench_root/tests/bench/bench_workload.py" "$work/source" "$workload" ;;
*) echo "workload: demo, big or many" >&2; exit 2 ;;
esac
"$python" "$bench_root/builder/build_export.py" "$work/source" "$work/export" >/dev/null 2>"$work/build.log" ||
    { cat "$work/build.log" >&2; exit 1; }

case $server in
test)
    user=bench
    password=bench-$$
    bench_serve "$work/export" "$user" "$password"
    ;;
vsftpd)
    user=anonymous
    password=bench@
    chmod -R a+rX "$work/export"
    bench_serve_vsftpd "$work/export"
    ;;
*) echo "server: test or vsftpd" >&2; exit 2 ;;
esac

program="$work/program"
mkdir -p "$program"
cp "$binary" "$program/quarvel"
printf 'PACKETINT 0x60\r\n' >"$program/MTCP.CFG"
printf 'SERVER=127.0.0.1\r\nPORT=%s\r\nUSER=%s\r\nPASSWORD=%s\r\nPATH=/\r\nLANG=EN\r\nCODEPAGE=437\r\n' \
    "$port" "$user" "$password" >"$program/QUARVEL.CFG"

cat >"$work/quarvel_sync.sh" <<EOF
rm -rf "$program/CACHE"
MTCPCFG="$program/MTCP.CFG" exec "$program/quarvel" SYNC >"$work/quarvel.out"
EOF
cat >"$work/lftp_mirror.sh" <<EOF
rm -rf "$work/mirror"
mkdir -p "$work/mirror"
exec lftp -c 'set ftp:passive-mode on; set net:max-retries 1; set cmd:fail-exit yes;
  open -u "$user","$password" -p $port ftp://127.0.0.1;
  get -O "$work/mirror" /WIKI.INI; mirror /EN "$work/mirror/EN"' >"$work/lftp.out" 2>&1
EOF
a="sh $work/quarvel_sync.sh"
b="sh $work/lftp_mirror.sh"

# Both must really fetch the export before their times mean anything.
$a || { echo "quarvel SYNC failed:" >&2; cat "$work/quarvel.out" >&2; exit 1; }
tail -n 1 "$work/quarvel.out" | tr -d '\r'
$b || { echo "lftp failed:" >&2; cat "$work/lftp.out" >&2; exit 1; }
differences=$(diff -r "$work/export/EN" "$program/CACHE/EN" | grep -v 'CACHE/EN: WIKI.INI$' || true)
[ -z "$differences" ] || { echo "the cache differs from the export: $differences" >&2; exit 1; }
diff -r "$work/export/EN" "$work/mirror/EN" >/dev/null || { echo "lftp's copy differs" >&2; exit 1; }
cmp -s "$work/export/WIKI.INI" "$program/CACHE/EN/WIKI.INI" || { echo "WIKI.INI differs" >&2; exit 1; }
files=$(ls "$work/export/EN" | wc -l)
bytes=$(cat "$work/export/WIKI.INI" "$work/export/EN"/* | wc -c)
echo "export: WIKI.INI and $files files of EN, $bytes bytes; $runs paired runs"

bench_compare "$runs" "$a" "$b" "quarvel SYNC" "lftp mirror"

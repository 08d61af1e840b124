#!/usr/bin/env bash
# Sets up QUARVEL on the bundled demo wiki and runs it: installs what is
# missing (as root), builds, builds the demo export, serves it over FTP on
# 127.0.0.1, prepares a program folder, runs SYNC and opens the browser.
# The FTP server stops when this script ends, also on Ctrl-C.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)

source scripts/packages.sh
require_packages cmake ninja-build g++ python3 python3-pyftpdlib

cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target quarvel

run="$top/demo-run"
mkdir -p "$run/server" "$run/QUARVEL"
rm -rf "$run/server/WIKI"
/usr/bin/python3 builder/build_export.py demo/wiki "$run/server/WIKI" --no-record

# The stand-in PC's TCP/IP configuration: it names the packet driver.
printf 'PACKETINT 0x60\n' > "$run/QUARVEL/MTCP.CFG"
export MTCPCFG="$run/QUARVEL/MTCP.CFG"

server_log="$run/ftp-server.log"
/usr/bin/python3 tests/support/ftp_server.py --root "$run/server" --user velkarro \
    --password demo >"$server_log" 2>&1 &
server=$!
stop_server() { kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; }
trap stop_server EXIT
trap 'exit 130' INT TERM
port=
for _ in $(seq 1 100); do
    port=$(sed -n 's/^PORT \([0-9]*\)$/\1/p' "$server_log")
    [ -n "$port" ] && break
    kill -0 "$server" 2>/dev/null || { cat "$server_log" >&2; exit 1; }
    sleep 0.1
done
[ -n "$port" ] || { echo "The FTP server did not start:" >&2; cat "$server_log" >&2; exit 1; }

cp build/quarvel "$run/QUARVEL/quarvel"
cat > "$run/QUARVEL/QUARVEL.CFG" <<CFG
; The demo: the export served from this machine.
SERVER=127.0.0.1
PORT=$port
USER=velkarro
PASSWORD=demo
PATH=/WIKI
LANG=EN
CODEPAGE=${QUARVEL_PC_CODEPAGE:-437}
CFG

cd "$run/QUARVEL"
./quarvel SYNC
if [ -t 0 ] && [ -t 1 ]; then
    echo "Press a key to open the browser (Esc leaves it)."
    read -r -n 1 -s || true
    ./quarvel
else
    # Without a terminal there is no screen for the browser: print a page.
    ./quarvel SHOW /dos/zorda
fi

#!/bin/sh
# Throughput of the program's FTP client against lftp: both fetch the same
# 5 MiB file from a local pyftpdlib server (tests/support/ftp_server.py) on
# 127.0.0.1, RUNS times each in turn; the script prints every run's wall
# time, the medians and their ratio.
#
#     tests/bench/ftp_throughput.sh BUILD-FOLDER [RUNS]
#
# BUILD-FOLDER is a configured and built tree (the libraries of the net,
# DOS and text layers are taken from it).  With KEEP_SERVER=1 the script
# prints the two fetch commands, leaves the server running and waits for
# Enter, so that the commands can be timed with another tool.
set -eu

build=${1:?usage: $0 BUILD-FOLDER [RUNS]}
runs=${2:-9}
build=$(cd "$build" && pwd)
. "$(dirname "$0")/bench_server.sh"
bench_begin

# The client as the program has it: the same objects, built optimised.
# Each layer's library lies in its folder of the build tree; the linker wants
# the higher layers first.
libraries=
for layer in net dos machine files settings text base; do
    libraries="$libraries $build/$layer/libquarvel_$layer.a"
done
# shellcheck disable=SC2086
${CXX:-g++} -std=c++14 -O2 -fno-exceptions -fno-rtti -I"$bench_root" \
    "$bench_root/tests/bench/ftp_fetch.cpp" $libraries -o "$work/ftp_fetch"

mkdir "$work/root"
head -c 5242880 /dev/urandom > "$work/root/BIG.BIN"
printf 'PACKETINT 0x60\n' > "$work/TCP.CFG"
export MTCPCFG="$work/TCP.CFG"

bench_serve "$work/root" bench bench-pw

ours="$work/ftp_fetch 127.0.0.1 $port bench bench-pw /BIG.BIN"
theirs="lftp -c 'set cmd:fail-exit yes; set xfer:clobber on; open -u bench,bench-pw -p $port 127.0.0.1; get /BIG.BIN -o /dev/null'"

# Once with the checksum, compared with the file's own: the timed runs
# only count bytes, as lftp writes to /dev/null.
expected=$(/usr/bin/python3 -c 'import sys, zlib; print("%08X" % zlib.crc32(open(sys.argv[1], "rb").read()))' "$work/root/BIG.BIN")
"$work/ftp_fetch" --crc 127.0.0.1 "$port" bench bench-pw /BIG.BIN > "$work/ours.out"
grep -q "^5242880 bytes, CRC-32 $expected\$" "$work/ours.out" || { echo "our client fetched something else:" >&2; cat "$work/ours.out" >&2; exit 1; }

if [ "${KEEP_SERVER:-0}" = 1 ]; then
    echo "MTCPCFG=$MTCPCFG $ours"
    echo "$theirs"
    echo "Press Enter to stop the server."
    read -r _
    exit 0
fi

now() { date +%s%N; }
: > "$work/ours.times"
: > "$work/theirs.times"
i=0
while [ "$i" -lt "$runs" ]; do
    start=$(now); $ours > /dev/null; end=$(now)
    echo $(( (end - start) / 1000 )) >> "$work/ours.times"
    start=$(now); sh -c "$theirs" > /dev/null; end=$(now)
    echo $(( (end - start) / 1000 )) >> "$work/theirs.times"
    i=$((i + 1))
done

median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ours_median=$(median "$work/ours.times")
theirs_median=$(median "$work/theirs.times")
echo "runs:            $runs, 5 MiB each"
echo "QUARVEL client:  $(tr '\n' ' ' < "$work/ours.times")us, median ${ours_median} us"
echo "lftp:            $(tr '\n' ' ' < "$work/theirs.times")us, median ${theirs_median} us"
awk -v a="$ours_median" -v b="$theirs_median" 'BEGIN { printf "ratio QUARVEL / lftp: %.2f\n", a / b }'

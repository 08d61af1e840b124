#!/bin/sh
# Runs every fuzzer of the export formats for a while, each on a corpus
# seeded from the files of a real export.
#
#   scripts/run_fuzzers.sh BUILD_DIR SEED_EXPORT_DIR SECONDS
#
# BUILD_DIR holds the fuzzers (configure with clang++ and -DQUARVEL_FUZZ=ON,
# e.g. CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DQUARVEL_FUZZ=ON
# -DQUARVEL_TESTS=OFF, then build).  SEED_EXPORT_DIR is an export as the
# export builder writes it (WIKI.INI, and per language FILES.LST, INDEX.TXT
# and the page files).  Each fuzzer runs SECONDS seconds.  The corpora live
# in a temporary folder that is removed afterwards; when a fuzzer finds a
# crash the folder is kept, with the crashing input, and the script exits 1.
set -u

if [ $# -ne 3 ]; then
    echo "usage: $0 BUILD_DIR SEED_EXPORT_DIR SECONDS" >&2
    exit 2
fi
build=$1
seeds=$2
seconds=$3

case $seconds in
    ''|*[!0-9]*) echo "SECONDS must be a whole number: $seconds" >&2; exit 2 ;;
esac
if [ ! -d "$seeds" ]; then
    echo "No export folder: $seeds" >&2
    exit 2
fi
for fuzzer in wiki_ini_fuzz index_fuzz file_list_fuzz page_file_fuzz markup_fuzz http_answer_fuzz; do
    if [ ! -x "$build/$fuzzer" ]; then
        echo "Missing fuzzer: $build/$fuzzer (build with -DQUARVEL_FUZZ=ON)" >&2
        exit 2
    fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/quarvel-fuzz.XXXXXX") || exit 2
keep=0
cleanup() {
    if [ "$keep" -eq 0 ]; then
        rm -rf "$work"
    fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# seed CORPUS NAME-PATTERN: copies every matching file of the export.
seed() {
    mkdir -p "$work/$1"
    find "$seeds" -type f -iname "$2" | sort | {
        count=0
        while IFS= read -r file; do
            count=$((count + 1))
            cp "$file" "$work/$1/seed-$count"
        done
        echo "$1: $count seed files matching $2"
    }
}

seed wiki_ini 'WIKI.INI'
seed index 'INDEX.TXT'
seed file_list 'FILES.LST'
seed page_file 'P[0-9]*.TXT'

# The markup fuzzer takes one body line: the body lines of the pages that
# hold codes, at most 400 of them, cut to 399 bytes as the readers cut them.
mkdir -p "$work/markup"
/usr/bin/python3 - "$seeds" "$work/markup" <<'EOF'
import os
import sys

source, target = sys.argv[1], sys.argv[2]
written = 0
for folder, _, files in sorted(os.walk(source)):
    for name in sorted(files):
        upper = name.upper()
        if not (upper.startswith("P") and upper.endswith(".TXT")):
            continue
        with open(os.path.join(folder, name), "rb") as page:
            lines = page.read().split(b"\n")
        body = lines[lines.index(b"") + 1:] if b"" in lines else []
        for line in body:
            if written >= 400:
                break
            if any(code in line for code in (b"\x01", b"\x02", b"\x03", b"\x04")):
                written += 1
                with open(os.path.join(target, "seed-%d" % written), "wb") as out:
                    out.write(line.rstrip(b"\r")[:399])
print("markup: %d seed lines" % written)
EOF

# The HTTP fuzzer takes a server's answers: a byte that says how they are
# cut into pieces, then the answers to the requests of a fetch, seeded with
# the common forms around the export's own WIKI.INI.
mkdir -p "$work/http_answer"
/usr/bin/python3 - "$seeds" "$work/http_answer" <<'EOF'
import os
import sys

source, target = sys.argv[1], sys.argv[2]
with open(os.path.join(source, "WIKI.INI"), "rb") as handle:
    ini = handle.read()


def ok(body, fields=b""):
    return b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n%s\r\n%s" % (len(body), fields, body)


def chunked(body):
    return (b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n%x;x=y\r\n%s\r\n0\r\n\r\n"
            % (len(body), body))


answers = [
    ok(ini) + ok(b"x" * 100),
    chunked(ini) + chunked(b"page"),
    b"HTTP/1.0 200 OK\r\n\r\n" + ini,
    b"HTTP/1.1 100 Continue\r\n\r\n" + ok(ini) + b"HTTP/1.1 404 Not Found\r\n"
    b"Content-Length: 9\r\n\r\nnot found" + ok(b"page"),
    b"HTTP/1.1 301 Moved\r\nLocation: /other/WIKI.INI\r\nContent-Length: 0\r\n\r\n" + ok(ini),
    b"HTTP/1.1 302 Found\r\nLocation: ../x\r\nConnection: close\r\n\r\n",
    ok(b"<html></html>", b"Content-Type: text/html\r\n"),
    b"HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n",
]
for number, answer in enumerate(answers):
    for piece in (0, 7):
        with open(os.path.join(target, "seed-%d-%d" % (number, piece)), "wb") as out:
            out.write(bytes([piece]) + answer)
print("http_answer: %d seed answers" % (2 * len(answers)))
EOF

# The largest input each reader holds: libFuzzer would otherwise stop near
# the largest seed or at 4 096 bytes, far short of a full INDEX.TXT or
# FILES.LST, and begins with short inputs unless told not to.
max_length() {
    case $1 in
        index) echo "-max_len=39999 -len_control=0" ;;
        file_list) echo "-max_len=20503 -len_control=0" ;;
        *) echo "" ;;
    esac
}

failed=0
for corpus in wiki_ini index file_list page_file markup http_answer; do
    fuzzer="$build/${corpus}_fuzz"
    mkdir -p "$work/$corpus-crashes"
    echo "== $corpus: $seconds s"
    # shellcheck disable=SC2046
    if "$fuzzer" -max_total_time="$seconds" -timeout=25 -print_final_stats=1 $(max_length "$corpus") \
            -artifact_prefix="$work/$corpus-crashes/" "$work/$corpus" \
            >"$work/$corpus.log" 2>&1; then
        grep -E 'stat::number_of_executed_units|stat::peak_rss_mb' "$work/$corpus.log" | sed 's/^/   /'
        largest=$(find "$work/$corpus" -type f -printf '%s\n' | sort -n | tail -n 1)
        echo "   largest input in the corpus: $largest bytes"
    else
        failed=1
        keep=1
        echo "   FAILED: see $work/$corpus.log and $work/$corpus-crashes/" >&2
        tail -n 30 "$work/$corpus.log" >&2
    fi
done

if [ "$failed" -ne 0 ]; then
    echo "A fuzzer failed; the corpora and crashes are kept in $work" >&2
    exit 1
fi
echo "All fuzzers ran $seconds s each without a failure."
exit 0

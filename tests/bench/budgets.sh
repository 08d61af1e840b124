#!/usr/bin/env bash
# Counts the instructions (callgrind, x86-64) of the workloads that must fit
# an 8088 and prints each beside its budget:
#
#   - SYNC of 600 pages of 2 KiB into an empty cache, and again after one
#     page changed (a new generation), whole process, from a local FTP server;
#   - SHOW of a page of 6000 lines, offline, whole process;
#   - browser keys over that cache, the key handler only (tests/bench/key_costs.cpp):
#     Down and PgDn on the contents, the third character of a search over
#     600 titles, Enter on the long page (457 KB), Down and PgDn on it.
#
#   tests/bench/budgets.sh [BUILD_FOLDER]
#
# The build folder (default build) must hold quarvel and key_costs.  The
# workloads are made by builder/build_export.py from a generated source.
set -euo pipefail

. "$(dirname "$0")/bench_server.sh"
build=${1:-$bench_root/build}
build=$(cd "$build" && pwd)
python=/usr/bin/python3
for program in quarvel key_costs; do
    [ -x "$build/$program" ] || { echo "no $program in $build (build it first)" >&2; exit 2; }
done
command -v valgrind >/dev/null || { echo "valgrind is not installed" >&2; exit 2; }

bench_begin

# 600 pages: the home page, 598 pages of about 2 KiB and one of 6000 lines.
"$python" - "$work/source" <<'PY'
import os, sys
root = sys.argv[1]
os.makedirs(os.path.join(root, "EN"))
with open(os.path.join(root, "wiki.conf"), "w") as handle:
    handle.write("name = Bench wiki\nlanguages = EN\nweb = https://wiki.example.org{route}\n")
def page(name, title, route, body, parent=None):
    with open(os.path.join(root, "EN", name), "w") as handle:
        handle.write("title: %s\nroute: %s\nupdated: 2024-03-%02d\n%s\n%s"
                     % (title, route, 1 + len(name) % 28, "parent: %s\n" % parent if parent else "",
                        body))
words = "the club meets on the lake shore every second week to talk about old machines".split()
paragraph = " ".join(words[(k * 7) % len(words)] for k in range(60)) + "\n\n"
page("home.txt", "Home of the bench wiki", "/", "Welcome.\n")
for k in range(1, 599):
    page("p%03d.txt" % k, "Page %03d on %s matters" % (k, words[k % len(words)]),
         "/p%03d" % k, paragraph * 4, "/p%03d" % (k - k % 20) if k % 20 and k > 20 else None)
page("long.txt", "The long page", "/long",
     "```\n" + "".join("%05d %s\n" % (k, "long line text " * 4 + "x" * 10) for k in range(5990)) + "```\n")
PY
"$python" "$bench_root/builder/build_export.py" "$work/source" "$work/export" >"$work/build.log" 2>&1 ||
    { cat "$work/build.log" >&2; exit 1; }

user=bench
password=bench-$$
bench_serve "$work/export" "$user" "$password"

program="$work/program"
mkdir -p "$program"
cp "$build/quarvel" "$program/quarvel"
printf 'PACKETINT 0x60\r\n' >"$program/MTCP.CFG"
printf 'SERVER=127.0.0.1\r\nPORT=%s\r\nUSER=%s\r\nPASSWORD=%s\r\nPATH=/\r\nLANG=EN\r\nCODEPAGE=437\r\n' \
    "$port" "$user" "$password" >"$program/QUARVEL.CFG"

# The DOS path of a host folder: the host's file system is drive C:.
dos_path() {
    printf 'C:%s' "$1" | tr / '\\'
}

# Instructions of a whole process under callgrind.
instructions() {
    local name=$1
    shift
    valgrind --tool=callgrind --callgrind-out-file="$work/$name.cg" "$@" \
        >"$work/$name.out" 2>"$work/$name.err" ||
        { echo "$name failed:" >&2; cat "$work/$name.out" "$work/$name.err" >&2; exit 1; }
    sed -n 's/^==[0-9]*== Collected : //p' "$work/$name.err"
}

declare -A figure
figure[sync-cold]=$(MTCPCFG="$program/MTCP.CFG" instructions sync-cold "$program/quarvel" SYNC)
diff -r "$work/export/EN" "$program/CACHE/EN" | grep -v 'CACHE/EN: WIKI.INI$' &&
    { echo "the cache differs from the export" >&2; exit 1; }

# One page changes: a new generation with one new checksum line.
sed -i 's/^Welcome\./Welcome again./' "$work/source/EN/home.txt"
"$python" "$bench_root/builder/build_export.py" "$work/source" "$work/export" >"$work/build.log" 2>&1 ||
    { cat "$work/build.log" >&2; exit 1; }
figure[sync-one]=$(MTCPCFG="$program/MTCP.CFG" instructions sync-one "$program/quarvel" SYNC)
diff -r "$work/export/EN" "$program/CACHE/EN" | grep -v 'CACHE/EN: WIKI.INI$' &&
    { echo "the cache differs from the new export" >&2; exit 1; }

# The same SYNC over HTTP from nginx (which needs root here), into an
# empty cache of its own: the cost of a page beside its cost over FTP.
if [ "$(id -u)" = 0 ] && [ -x /usr/sbin/nginx ]; then
    bench_nginx "$work/export"
    web="$work/web"
    mkdir -p "$web"
    cp "$build/quarvel" "$web/quarvel"
    cp "$program/MTCP.CFG" "$web/MTCP.CFG"
    printf 'SOURCE=http://127.0.0.1:%s/\r\nLANG=EN\r\nCODEPAGE=437\r\n' "$http_port" >"$web/QUARVEL.CFG"
    figure[sync-http]=$(MTCPCFG="$web/MTCP.CFG" instructions sync-http "$web/quarvel" SYNC)
    diff -r "$work/export/EN" "$web/CACHE/EN" | grep -v 'CACHE/EN: WIKI.INI$' &&
        { echo "the HTTP cache differs from the export" >&2; exit 1; }
fi

figure[show]=$(unset MTCPCFG; instructions show "$program/quarvel" SHOW /long)

valgrind --tool=callgrind --compress-strings=no --callgrind-out-file="$work/keys.cg" \
    "$build/key_costs" "$program/CACHE" /long "pag" >"$work/keys.out" 2>"$work/keys.err" ||
    { echo "key_costs failed:" >&2; cat "$work/keys.out" "$work/keys.err" >&2; exit 1; }
for dump in "$work"/keys.cg.*; do
    name=$(sed -n 's/^desc: Trigger: Client Request: //p' "$dump")
    total=$(sed -n 's/^summary: //p;s/^totals: //p' "$dump" | head -n 1)
    [ -n "$name" ] && figure[$name]=$total
done

# The formats' limits: 8 languages; EN and HU of 600 pages whose index is
# as long as the reader takes, with accented titles, and in EN a page of
# 6000 bulleted lines with styles and links.
"$python" - "$work/limits" <<'PY'
import os, sys
root = sys.argv[1]
languages = ["EN", "HU", "DE", "FR", "ES", "IT", "PL", "CS"]
for language in languages:
    os.makedirs(os.path.join(root, language))
with open(os.path.join(root, "wiki.conf"), "w") as handle:
    handle.write("name = Limits wiki\nlanguages = %s\nweb = https://wiki.example.org{route}\n"
                 % ",".join(languages))
def page(language, name, title, route, body):
    with open(os.path.join(root, language, name), "w") as handle:
        handle.write("title: %s\nroute: %s\nupdated: 2024-03-%02d\n\n%s"
                     % (title, route, 1 + len(name) % 28, body))
accented = ["Árvíztűrő", "tükörfúrógép", "Zürich", "Kőszeg", "öreg", "Ünnepély", "Ébresztő",
            "Gödöllő", "çà", "Ñandú", "Ővé", "Straße", "Fußgänger", "Señor", "Ólomüveg"]
def title(k):
    words = [accented[(k * 3 + j) % len(accented)] for j in range(8)]
    text = "%03d %s" % (k, " ".join(words))
    while len(text.encode()) > 32:
        text = text[:-1]
    return text
paragraph = " ".join("szó%d" % (k % 17) for k in range(300)) + "\n"
bullet = ("- **%05d** on the __lake__ shore by [[/p%03d|page %03d]] and {c:code} "
          "and ==more== text\n")
long_body = "".join(bullet % (k, 1 + k % 20, 1 + k % 20) for k in range(5970))
for language in ("EN", "HU"):
    page(language, "home.txt", "Kezdőlap %s" % language, "/", "Üdvözöljük.\n")
    for k in range(1, 599):
        page(language, "p%03d.txt" % k, title(k), "/p%03d" % k, paragraph)
    page(language, "long.txt", "A hosszú oldal", "/long",
         long_body if language == "EN" else "Rövid.\n")
for language in languages[2:]:
    page(language, "home.txt", "Home %s" % language, "/", "Welcome.\n")
PY
# Titles padded (or cut) until each index is 39 999 bytes long.
"$python" - "$work/limits" "$work/limits-export" "$bench_root/builder/build_export.py" <<'PY'
import os, re, subprocess, sys
source, export, builder = sys.argv[1:4]
for attempt in range(6):
    done = subprocess.run([sys.executable, builder, source, export], capture_output=True, text=True)
    sizes = {}
    for language in ("EN", "HU"):
        said = re.search(r"%s: error: INDEX\.TXT would be (\d+) bytes" % language,
                         done.stdout + done.stderr)
        sizes[language] = int(said.group(1)) if said else os.path.getsize(
            os.path.join(export, language, "INDEX.TXT"))
    if done.returncode == 0 and all(size == 39999 for size in sizes.values()):
        sys.exit(0)
    for language, size in sizes.items():
        change, k = 39999 - size, 1
        while change != 0 and k < 599:
            name = os.path.join(source, language, "p%03d.txt" % k)
            lines = open(name, encoding="utf-8").read().split("\n")
            title = lines[0][len("title: "):]
            if change > 0:
                title += "x" * min(change, 79 - len(title.encode()))
            else:
                title = title[:max(20, len(title) + change)]
            change -= len(title.encode()) - len(lines[0].encode()) + len("title: ")
            lines[0] = "title: " + title
            open(name, "w", encoding="utf-8").write("\n".join(lines))
            k += 1
sys.stderr.write(done.stdout + done.stderr)
sys.exit(1)
PY
limits="$work/limits-program"
mkdir -p "$limits"
cp "$build/quarvel" "$limits/quarvel"
printf 'SOURCE=%s\r\nLANG=EN\r\nCODEPAGE=437\r\n' "$(dos_path "$work/limits-export")" \
    >"$limits/QUARVEL.CFG"
(unset MTCPCFG; "$limits/quarvel" SYNC EN >"$work/limits-sync.out" && "$limits/quarvel" SYNC HU \
    >>"$work/limits-sync.out") || { cat "$work/limits-sync.out" >&2; exit 1; }
figure[limits-show]=$(unset MTCPCFG; instructions limits-show "$limits/quarvel" SHOW /long)
valgrind --tool=callgrind --compress-strings=no --callgrind-out-file="$work/limits.cg" \
    "$build/key_costs" "$limits/CACHE" /long "kos" "zqxw" "zqxwv" "$work/limits-export" \
    >"$work/limits-keys.out" 2>"$work/limits-keys.err" ||
    { echo "key_costs failed:" >&2; cat "$work/limits-keys.out" "$work/limits-keys.err" >&2; exit 1; }
for dump in "$work"/limits.cg.*; do
    name=$(sed -n 's/^desc: Trigger: Client Request: //p' "$dump")
    total=$(sed -n 's/^summary: //p;s/^totals: //p' "$dump" | head -n 1)
    [ -n "$name" ] && figure[limits-$name]=$total
done
# Of several keys of one kind the dearest counts.
most() {
    local name best=0
    for name in "$@"; do
        [ -n "${figure[$name]:-}" ] && [ "${figure[$name]}" -gt "$best" ] && best=${figure[$name]}
    done
    echo "$best"
}

row() {  # label, figure, budget
    local ok=over
    [ "$2" -le "$3" ] && ok=ok
    printf '%-58s %13s %13s  %s\n' "$1" "$2" "$3" "$ok"
}
printf '%-58s %13s %13s\n' "What (callgrind instructions)" "measured" "budget"
row "SYNC of 600 pages of 2 KiB into an empty cache" "${figure[sync-cold]}" 60000000
row "SYNC of 600 pages where 1 page changed (new generation)" "${figure[sync-one]}" 10000000
if [ -n "${figure[sync-http]:-}" ]; then
    # Over HTTP a page may cost at most what it costs over FTP.
    row "SYNC over HTTP (nginx), per page of the 600" "$((figure[sync-http] / 600))" \
        "$((figure[sync-cold] / 600))"
else
    echo "SYNC over HTTP: skipped (nginx needs root)"
fi
row "SHOW of a 6000-line page, offline" "${figure[show]}" 15000000
row "contents: Down (600 pages)" "${figure[contents-down]}" 30000
row "contents: PgDn (600 pages)" "${figure[contents-pgdn]}" 30000
row "contents: the third search character over 600 titles" "${figure[search-3]}" 150000
largest=$(find "$program/CACHE/EN" -name 'P*.TXT' -printf '%s\n' | sort -n | tail -n 1)
row "opening a cached page of 6000 lines ($largest bytes)" \
    "${figure[open-long-page]}" 1500000
row "page: Down" "${figure[page-down]}" 30000
row "page: PgDn" "${figure[page-pgdn]}" 30000

echo
printf '%-58s %13s %13s\n' "At the formats' limits (8 languages)" "measured" "budget"
row "contents: the first search character (39 999-byte index)" "${figure[limits-search-1]}" 50000
row "contents: Backspace in a search" \
    "$(most limits-backspace-1 limits-backspace-2 limits-backspace-3)" 50000
row "contents: Backspace after a search that matches nothing" \
    "$(most limits-miss-backspace-1 limits-miss-backspace-2 limits-miss-backspace-3 \
        limits-miss-backspace-4)" 50000
row "long page: Down" "${figure[limits-page-down]}" 12000
row "long page: Up" "${figure[limits-page-up]}" 12000
row "long page: PgDn" "${figure[limits-page-pgdn]}" 30000
row "long page: End" "${figure[limits-page-end]}" 30000
row "long page: Home" "${figure[limits-page-home]}" 30000
row "SHOW of the long page, offline" "${figure[limits-show]}" 10000000
row "F3 for a word that is not on the long page" "${figure[limits-page-find-absent]}" 8000000
row "F2 to a language of 600 cached pages" "${figure[limits-f2]}" 1500000

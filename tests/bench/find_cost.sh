#!/usr/bin/env bash
# Counts the instructions of finding text with callgrind: the search of the
# contents over 600 cached pages of about 2 KiB, and the search through a
# page of 6000 lines of 78 characters, as the browser test that measures
# them runs them (the real page reader and cache on a temporary folder).
#
#   tests/bench/find_cost.sh [BUILD_FOLDER]
#
# The build folder defaults to build/; its browser_memory_test must be built.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
command -v valgrind >/dev/null || { echo "valgrind is not installed" >&2; exit 2; }
[ -x "$build/browser_memory_test" ] || { echo "no browser_memory_test in $build (build it first)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
QUARVEL_SOURCE=$root valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" \
    "$build/browser_memory_test" --gtest_filter='*FindingAllocatesNothingAndWhatItCosts' \
    >"$work/test.log" 2>&1 || { cat "$work/test.log" >&2; exit 1; }
grep -q '\[  PASSED  \] 1 test' "$work/test.log" || { cat "$work/test.log" >&2; exit 1; }

# The test runs the contents search twice and the page search once; the
# page search's figure holds the small searches of the pages opened from
# the contents as well (a few lines each).
callgrind_annotate --inclusive=yes "$work/callgrind.out" | grep -v '=>' | awk '
    /ContentsScreen::findInCache\(\)/ { gsub(",", "", $1); if ($1 + 0 > contents + 0) contents = $1 + 0 }
    /PageScreen::findFrom\(/ { gsub(",", "", $1); if ($1 + 0 > page + 0) page = $1 + 0 }
    END {
        printf "contents search of 600 cached pages of 2 KiB: %d instructions\n", contents / 2
        printf "search through a page of 6000 lines: %d instructions\n", page
    }'

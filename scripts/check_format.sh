#!/usr/bin/env bash
# Fails on a C++ source that clang-format would change, and names it.  The
# generated tables are left as their generators write them.
#
# The sources are formatted with one major version of clang-format: others
# break some lines differently, so another version would call formatted
# files unformatted.  clang-format-14 is used when it is installed beside
# another default one.
set -euo pipefail
cd "$(dirname "$0")/.."
expected_major=14

major_of() {
    "$1" --version 2>/dev/null | sed -n 's/.*clang-format version \([0-9][0-9]*\)\..*/\1/p' | head -n 1
}

formatter=""
for candidate in "clang-format-$expected_major" clang-format; do
    if command -v "$candidate" >/dev/null 2>&1; then
        formatter="$candidate"
        break
    fi
done
if [ -z "$formatter" ]; then
    echo "clang-format is not installed: the style check needs clang-format $expected_major" >&2
    exit 1
fi
installed_major="$(major_of "$formatter")"
if [ "$installed_major" != "$expected_major" ]; then
    printf 'clang-format %s is installed, but the sources are formatted with clang-format %s (other versions break some lines differently): install clang-format-%s\n' \
        "${installed_major:-of an unknown version}" "$expected_major" "$expected_major" >&2
    exit 1
fi

generated='^(text/code_page_tables\.cpp|machine/posix/pc_glyph_tables\.cpp)$'
unformatted=()
while IFS= read -r file; do
    [[ "$file" =~ $generated ]] && continue
    if ! "$formatter" --style=file "$file" | cmp -s - "$file"; then
        unformatted+=("$file")
    fi
done < <(git ls-files --cached --others --exclude-standard '*.h' '*.cpp')
if [ ${#unformatted[@]} -gt 0 ]; then
    # One line a file: printf would take a second name for the formatter's.
    for file in "${unformatted[@]}"; do
        printf 'Not formatted (run %s -i on it): %s\n' "$formatter" "$file" >&2
    done
    exit 1
fi
echo "Every C++ source is formatted with clang-format $expected_major."

#!/usr/bin/env bash
# Fails on a C++ source that clang-format would change, and names it.  The
# generated tables are left as their generators write them.
set -euo pipefail
cd "$(dirname "$0")/.."
generated='^(text/code_page_tables\.cpp|machine/posix/pc_glyph_tables\.cpp)$'
unformatted=()
while IFS= read -r file; do
    [[ "$file" =~ $generated ]] && continue
    if ! clang-format --style=file "$file" | cmp -s - "$file"; then
        unformatted+=("$file")
    fi
done < <(git ls-files --cached --others --exclude-standard '*.h' '*.cpp')
if [ ${#unformatted[@]} -gt 0 ]; then
    printf 'Not formatted (run clang-format -i on it): %s\n' "${unformatted[@]}" >&2
    exit 1
fi
echo "Every C++ source is formatted."

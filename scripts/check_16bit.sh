#!/usr/bin/env bash
# Compiles every source of the core with a 16-bit compiler (int, size_t and
# pointers of 16 bits), as the DOS build would, and fails on any warning.
# The machine layer of the POSIX host, the tests and the tools are left out;
# nothing from outside the project is put on the include path.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build-16bit}
mkdir -p "$out"
flags=(-mmcu=atmega2560 -std=gnu++14 -fno-exceptions -fno-rtti -Wall -Wextra -Werror -Os -I.)
objects=()
failed=0
while IFS= read -r source; do
    object="$out/$(echo "${source%.cpp}" | tr / _).o"
    if avr-g++ "${flags[@]}" -c "$source" -o "$object"; then
        objects+=("$object")
    else
        echo "16-bit build failed: $source" >&2
        failed=1
    fi
done < <(git ls-files --cached --others --exclude-standard '*.cpp' |
    grep -v -e '^machine/posix/' -e '^tests/' -e '^tools/' -e '^build')
[ "$failed" = 0 ] || exit 1
echo "The core compiles for 16 bits: ${#objects[@]} sources."
avr-size --totals "${objects[@]}" | tail -1 | awk '{printf "16-bit code size: text %s, data %s, bss %s bytes\n", $1, $2, $3}'

#!/usr/bin/env bash
# Compiles every source of the core with a 16-bit compiler (int, size_t and
# pointers of 16 bits), as the DOS build would, and fails on any warning.
# The machine layer of the POSIX host, the tests and the tools are left out;
# nothing from outside the project is put on the include path.
#
# Then runs the probe of the core (tests/probe) twice: built for the host,
# and built from the same 16-bit objects for the AVR, on the simulator
# library through our UART runner.  Both must print the same lines; a line
# that differs names its case and shows both, and the check fails.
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

# The probe: the layers it runs and the services under them.
probe_core=$(git ls-files --cached --others --exclude-standard \
    'base/*.cpp' 'text/*.cpp' 'settings/*.cpp' 'files/*.cpp' 'store/*.cpp' 'wiki/*.cpp' \
    net/export_source.cpp)
probe_sources=$(git ls-files --cached --others --exclude-standard 'tests/probe/*.cpp')

# The AVR: 64 KB of data memory in the runner, the stack at its top with
# 2.75 KB of its own, the heap (the probe's arena) below it.
stack_floor=F500
avr_objects=()
for source in $probe_core; do
    avr_objects+=("$out/$(echo "${source%.cpp}" | tr / _).o")
done
mkdir -p "$out/probe"
for source in $probe_sources; do
    object="$out/probe/$(basename "${source%.cpp}").o"
    avr-g++ "${flags[@]}" -fno-threadsafe-statics -c "$source" -o "$object"
    avr_objects+=("$object")
done
# The linker knows the chip's 8 KB of data memory; the data region is made
# as large as the runner's.
heap_end=0x$(printf '%X' $((0x$stack_floor - 1)))
avr-g++ -mmcu=atmega2560 -Os "${avr_objects[@]}" -o "$out/probe/probe.elf" \
    -Wl,--defsym=__DATA_REGION_LENGTH__=0xFE00 -Wl,--defsym=__stack=0xFFFF \
    -Wl,--defsym=__heap_end="$heap_end"

# The host: the same sources, with the sanitizers watching the probe too.
# shellcheck disable=SC2086
g++ -std=c++14 -O1 -g -fno-exceptions -fno-rtti -fsanitize=address,undefined \
    -fno-sanitize-recover=all -Wall -Wextra -Werror -I. $probe_core $probe_sources \
    -o "$out/probe/probe-host"

# shellcheck disable=SC2046
gcc -std=c99 -O2 -Wall -Wextra -Werror $(pkg-config --cflags simavr) tests/probe/uart_runner.c \
    -o "$out/probe/uart_runner" $(pkg-config --libs simavr) -lelf

"$out/probe/probe-host" >"$out/probe/host.txt" || {
    echo "The probe failed on the host." >&2
    exit 1
}
# The probe takes about a billion cycles, ten seconds of the simulator; a
# program that runs away is stopped at five times that.
start=$(date +%s%N)
"$out/probe/uart_runner" "$out/probe/probe.elf" "$stack_floor" 5000000000 \
    >"$out/probe/avr.txt" 2>"$out/probe/runner.txt" || {
    cat "$out/probe/runner.txt" >&2
    echo "The probe did not end normally on the 16-bit CPU." >&2
    exit 1
}
tenths=$((($(date +%s%N) - start) / 100000000))

mapfile -t host <"$out/probe/host.txt"
mapfile -t avr <"$out/probe/avr.txt"
differ=0
count=${#host[@]}
[ ${#avr[@]} -gt "$count" ] && count=${#avr[@]}
for ((i = 0; i < count; i++)); do
    if [ "${host[i]-}" != "${avr[i]-}" ]; then
        case_name=${host[i]%%:*}
        [ -n "$case_name" ] || case_name=${avr[i]%%:*}
        echo "16 and 64 bits differ in: $case_name" >&2
        echo "  64 bits: ${host[i]-(no line)}" >&2
        echo "  16 bits: ${avr[i]-(no line)}" >&2
        differ=$((differ + 1))
    fi
done
# The last line counts the cases; it must be there on both.
if [[ "${host[count - 1]-}" != "end: cases="* ]]; then
    echo "The probe did not run to its end." >&2
    exit 1
fi
if [ "$differ" -gt 0 ]; then
    echo "$differ of $((count - 1)) cases differ between 16 and 64 bits." >&2
    exit 1
fi
echo "$((count - 1)) cases agree on 16 and 64 bits ($(tr -d '\n' <"$out/probe/runner.txt"), $((tenths / 10)).$((tenths % 10)) s on the simulator)."

#!/usr/bin/env bash
# Takes the pictures of the browser that the README shows: builds the
# program (unless --binary names one), serves the demo wiki's export over
# FTP on 127.0.0.1, runs SYNC and drives the browser in a pseudo-terminal,
# drawing each scene from the stand-in PC's own video memory.  Writes the
# PNG files into docs/ (or the folder given).  The same program and demo
# wiki give the same files, byte for byte: run it again whenever the
# screen or the demo wiki changes, and commit the pictures.
#
#   bash scripts/pictures.sh [--binary QUARVEL] [FOLDER]
set -euo pipefail

# Paths given are taken from where the script is called.
absolute() { case "$1" in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac; }
binary=
output=
while [ $# -gt 0 ]; do
    case "$1" in
    --binary) binary=$(absolute "${2:?--binary needs the program}"); shift 2 ;;
    -*) echo "usage: bash scripts/pictures.sh [--binary QUARVEL] [FOLDER]" >&2; exit 2 ;;
    *) output=$(absolute "$1"); shift ;;
    esac
done
cd "$(dirname "$0")/.."
output=${output:-docs}

source scripts/packages.sh
require_packages python3 python3-pyftpdlib python3-pyte python3-pil console-data \
    console-setup-linux

if [ -z "$binary" ]; then
    require_packages cmake ninja-build g++
    cmake -S . -B build -G Ninja >/dev/null
    cmake --build build --target quarvel
    binary=build/quarvel
fi

/usr/bin/python3 tools/take_pictures.py --binary "$binary" --output "$output"

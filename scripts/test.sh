#!/usr/bin/env bash
# Runs every test of QUARVEL: installs what the tests need (Debian packages,
# when run as root), builds, runs all tests twice (plainly, then built with
# AddressSanitizer and UndefinedBehaviorSanitizer) and runs each fuzzer for
# a bounded time.  Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/packages.sh
require_packages cmake ninja-build g++ clang libclang-rt-14-dev googletest libgtest-dev \
    python3 python3-pyftpdlib python3-pyte python3-mwparserfromhell python3-markdown-it git \
    lftp tmux valgrind clang-format vsftpd gcc-avr avr-libc binutils-avr strace python3-pil \
    console-data console-setup-linux simavr libsimavr-dev libelf-dev pkgconf \
    nginx lighttpd tinyproxy wget

jobs=$(nproc 2>/dev/null || echo 2)
fuzz_seconds=${QUARVEL_FUZZ_SECONDS:-20}

echo "== style"
bash scripts/check_format.sh

echo "== the core for 16 bits"
bash scripts/check_16bit.sh build-16bit

echo "== plain build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
(cd build && ctest --output-on-failure -j "$jobs")

echo "== AddressSanitizer and UndefinedBehaviorSanitizer build"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUARVEL_SANITIZE=ON >/dev/null
cmake --build build-asan
(cd build-asan && ctest --output-on-failure -j "$jobs")

echo "== fuzzers, ${fuzz_seconds} s each"
CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUARVEL_FUZZ=ON -DQUARVEL_TESTS=OFF >/dev/null
cmake --build build-fuzz
rm -rf build-fuzz/seed-export
/usr/bin/python3 builder/build_export.py demo/wiki build-fuzz/seed-export --no-record >/dev/null
bash scripts/run_fuzzers.sh build-fuzz build-fuzz/seed-export "$fuzz_seconds"

echo "All tests passed."

#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test; then builds the headless
# libraries under AddressSanitizer and UndefinedBehaviorSanitizer and runs their tests.
# Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh

# The two builds take about 18 GB (the sanitizer build 15 of them, its test programs linked
# statically). A disk that fills up mid-build kills the compiler or the linker with little
# said, so say it first.
free_gb=$(( $(df -Pk . | awk 'NR == 2 { print $4 }') / 1024 / 1024 ))
if [ "$free_gb" -lt 20 ]; then
  echo "test.sh: warning: $free_gb GB free on this disk; the builds need about 18 GB" >&2
fi

jobs=$(nproc)
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/vorlix-ccache}"
# Paths inside the tree are hashed relative to it, so a clone elsewhere reuses the cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
# Lets the compiler cache keep test programs compiled with the precompiled test header.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"

# CI builds without debug information: it is not read here and it made compiling and
# linking a third slower.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG"
cmake --build build -j "$jobs"
ctest --test-dir build -j "$jobs" --output-on-failure --timeout 600

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DVORLIX_SANITIZE=ON -DVORLIX_HEADLESS_ONLY=ON
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan -L sanitize -j "$jobs" --output-on-failure --timeout 900

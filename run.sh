#!/usr/bin/env bash
# Installs what is missing, builds Vorlix and starts it.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/vorlix-ccache}"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
# Configured once: Ninja runs CMake again itself when a CMakeLists.txt or a globbed folder
# changes, so a start with nothing changed costs only Ninja's look at the tree (asked
# directly: going through CMake took a third more). A build directory made with other
# settings is configured again (test.sh uses these same ones).
if [ ! -f build/build.ninja ] ||
   ! grep -qsx 'CMAKE_BUILD_TYPE:STRING=Release' build/CMakeCache.txt ||
   ! grep -qsx 'CMAKE_CXX_FLAGS_RELEASE:STRING=-O2 -DNDEBUG' build/CMakeCache.txt; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG"
fi
ninja -C build -j "$(nproc)" vorlix
exec ./build/app/vorlix "$@"

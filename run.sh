#!/usr/bin/env bash
# Installs what is missing, builds Vorlix and starts it.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/vorlix-ccache}"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG"
cmake --build build -j "$(nproc)" --target vorlix
exec ./build/app/vorlix "$@"

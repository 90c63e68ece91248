#!/usr/bin/env bash
# Builds the release binary with CMake's default generator and makes the Debian
# package velmar-desktop_<version>_<arch>.deb in the build folder.
# usage: scripts/package.sh [build folder (default build/package)] [extra cmake arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/package}
shift || true
bash scripts/setup.sh
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELMAR_BUILD_TESTS=OFF \
  -DVELMAR_BUILD_BENCH=OFF "$@"
cmake --build "$build" -j"$(nproc)"
(cd "$build" && cpack)

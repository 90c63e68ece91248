#!/usr/bin/env bash
# Installs what is missing, builds the optimised binary and starts velmar.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake --preset release -DVELMAR_BUILD_TESTS=OFF -DVELMAR_BUILD_BENCH=OFF >/dev/null
cmake --build --preset release -j"$(nproc)" --target velmar
exec build/release/src/velmar

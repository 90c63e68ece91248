#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: unit tests
# without a display, end-to-end tests each under their own Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
# Compiler cache entries keyed by paths relative to the checkout, so a fresh
# clone elsewhere reuses them.
export CCACHE_BASEDIR="$PWD"
cmake --preset dev >/dev/null
cmake --build --preset dev -j"$(nproc)"
# Long stress runs (label stress) and the clang libFuzzer build (label
# libfuzzer) only when asked for: scripts/test.sh -L stress, -L libfuzzer.
exclude=(-LE '^(stress|libfuzzer)$')
# CI has the time for the sanitized fuzz build: the gate keeps it.
[ "${CI:-}" != "true" ] || exclude=(-LE '^stress$')
for arg in "$@"; do
  case "$arg" in *stress*|*libfuzzer*) exclude=() ;; esac
done
# The end-to-end tests mostly wait on their shells: even two cores run four at once.
jobs=$(nproc)
[ "$jobs" -ge 4 ] || jobs=4
ctest --preset dev -j"$jobs" "${exclude[@]}" "$@"

#!/usr/bin/env bash
# Runs the test command (scripts/test.sh, extra arguments passed on) while a
# CPU hog keeps every core busy, and reports the wall time and the outcome.
# usage: scripts/test-under-load.sh [runs (default 1)] [ctest arguments...]
set -uo pipefail
cd "$(dirname "$0")/.."

runs=${1:-1}
shift || true
if ! command -v stress-ng >/dev/null; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq stress-ng >/dev/null
fi

mkdir -p build
failed=0
for run in $(seq "$runs"); do
  stress-ng --cpu "$(nproc)" --quiet &
  hog=$!
  start=$(date +%s)
  bash scripts/test.sh "$@" > "build/test-under-load-$run.log" 2>&1
  status=$?
  kill "$hog" 2>/dev/null
  wait "$hog" 2>/dev/null
  echo "run $run: $(( $(date +%s) - start )) s, load $(cut -d' ' -f1 /proc/loadavg), exit $status"
  if [ "$status" -ne 0 ]; then
    failed=1
    grep -E "^\s+[0-9]+ - |tests failed" "build/test-under-load-$run.log" || true
  fi
done
exit "$failed"

#!/usr/bin/env bash
# The latency and frame-rate benchmark in one command:
#   bench/latency/run.sh [--quick] [--samples N] [--rounds R] [--only NAME...] [--out DIR]
# Installs what it needs and builds the start-up benchmark's programs and the
# input probe in build/bench, as bench/startup/run.sh does (the two share the
# page server's port: one run at a time per machine). docs/performance.md
# describes the figures.
set -euo pipefail
cd "$(dirname "$0")/../.."

scripts/setup.sh
if ! dpkg-query -W -f='${Status}' chromium 2>/dev/null | grep -q 'install ok installed'; then
  echo "bench: installing chromium"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends chromium >/dev/null
fi
exec /usr/bin/python3 bench/latency/latency_bench.py "$@"

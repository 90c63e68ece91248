#!/usr/bin/env bash
# The start-up, idle, long-use and invoke benchmark in one command:
#   bench/startup/run.sh [--quick] [--launches N] [--rendering] [--out DIR] [--skip ...]
# Installs what it needs (the project's packages, Chromium and matplotlib,
# which only this benchmark uses), builds velmar against the benchmark's
# loopback page server in build/bench, and runs every column side by side
# on a private session bus. docs/performance.md describes the figures.
set -euo pipefail
cd "$(dirname "$0")/../.."

scripts/setup.sh
missing=()
for p in chromium python3-matplotlib; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "bench: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
# Debian's interpreter: matplotlib is installed for it.
exec /usr/bin/python3 bench/startup/startup_bench.py "$@"

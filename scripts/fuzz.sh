#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (AddressSanitizer + UBSan)
# and runs them.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]  build into build/fuzz, then run each target
#                                         (default: all) for SECONDS (default 60)
#   scripts/fuzz.sh build DIR              configure and build the targets into DIR
#   scripts/fuzz.sh smoke DIR TARGET       replay TARGET's seeds, then fuzz it briefly
#
# Extra libFuzzer flags come from FUZZ_FLAGS (e.g. FUZZ_FLAGS=-runs=10000000).
# The committed seeds are only read: new inputs go to DIR/corpus/TARGET and
# findings to DIR/findings/. Without clang and libFuzzer the build fails, unless
# VELMAR_OPTIONAL_TOOLS names clang: then exit status 77, which the test suite
# counts as skipped.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

find_clang() {
  local cxx
  for cxx in clang++-14 clang++; do
    command -v "$cxx" >/dev/null || continue
    # Without the runtime (libclang-rt-14-dev) clang prints the bare file name.
    [ -f "$("$cxx" -print-file-name="libclang_rt.fuzzer-$(uname -m).a")" ] || continue
    echo "$cxx"
    return 0
  done
  echo "fuzz: no clang with libFuzzer (install clang and libclang-rt-14-dev)" >&2
  case " ${VELMAR_OPTIONAL_TOOLS:-} " in *" clang "*) return 77 ;; esac
  return 1
}

build() {
  local dir="$1" cxx
  cxx="$(find_clang)" || exit $?
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE= -DCMAKE_CXX_FLAGS="-O1 -g" \
    -DCMAKE_C_COMPILER="${cxx/++/}" -DCMAKE_CXX_COMPILER="$cxx" \
    -DVELMAR_BUILD_FUZZERS=ON -DVELMAR_BUILD_TESTS=OFF -DVELMAR_BUILD_BENCH=OFF >/dev/null
  cmake --build "$dir" --target velmar_fuzzers -j"${FUZZ_BUILD_JOBS:-2}"
}

# run DIR TARGET SECONDS
run() {
  local dir="$1" target="$2" seconds="$3"
  local binary="$dir/fuzz/fuzz_$target"
  [ -x "$binary" ] || { echo "fuzz: $binary is not built" >&2; exit 1; }
  mkdir -p "$dir/corpus/$target" "$dir/findings"
  # shellcheck disable=SC2086
  "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$dir/findings/$target-" ${FUZZ_FLAGS:-} \
    "$dir/corpus/$target" "$root/fuzz/corpus/$target"
}

all_targets() { ls "$root/fuzz/corpus"; }

case "${1:-}" in
  build) build "$2" ;;
  smoke)
    find_clang >/dev/null || exit $?
    run "$2" "$3" "${FUZZ_SMOKE_SECONDS:-3}" ;;
  *)
    seconds="${1:-60}"
    shift || true
    dir="$root/build/fuzz"
    build "$dir"
    targets=("$@")
    [ ${#targets[@]} -gt 0 ] || mapfile -t targets < <(all_targets)
    for target in "${targets[@]}"; do run "$dir" "$target" "$seconds"; done ;;
esac

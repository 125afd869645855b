#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang and the sanitizers (build folder build-fuzz)
# and runs each for SECONDS seconds (default 60), starting from its seeds in
# fuzz/corpus/<target> and what earlier runs found in build-fuzz/fuzz-work/<target>/corpus.
# A crash, a sanitizer report, a broken property or a hang stops the target, leaves its input
# in build-fuzz/fuzz-work/<target>/findings/ and fails the run.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-60}
"$root/scripts/install-deps.sh" --fuzz

build=${KOVO_FUZZ_BUILD_DIR:-$root/build-fuzz}
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++-14 \
  -DKOVO_FUZZ=ON -DBUILD_TESTING=OFF -DBUILD_SHARED_LIBS=OFF -DKOVO_WARNINGS_AS_ERRORS="${KOVO_WARNINGS_AS_ERRORS:-OFF}" "${launcher[@]}" >/dev/null
cmake --build "$build" -j"${KOVO_BUILD_JOBS:-$(nproc)}" --target fuzzers

export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizer/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LANG=C.UTF-8

failed=()
for source in "$root"/fuzz/fuzz_*.cpp; do
  target=$(basename "$source" .cpp)
  work="$build/fuzz-work/$target"
  mkdir -p "$work/corpus" "$work/findings"
  if "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$work/findings/" \
      "$work/corpus" "$root/fuzz/corpus/$target" >"$work/log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log")
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$work/log")
    printf '%-18s %10s executions in %s s (%s a second)\n' "$target" "$runs" "$seconds" "$rate"
  else
    tail -n 60 "$work/log"
    echo "$target FAILED: the input is in $work/findings/" >&2
    failed+=("$target")
  fi
done
[ ${#failed[@]} -eq 0 ] || { echo "Fuzz targets that failed: ${failed[*]}" >&2; exit 1; }

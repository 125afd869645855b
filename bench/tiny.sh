#!/usr/bin/env bash
# The benchmark at a tiny size on the test cluster (run by ctest through scripts/test.sh):
# it must build, run, and find every path's results equal to its baseline's.
set -euo pipefail
gen=$1 bench=$2
export KOVO_BENCH_DATABASE=kovo_bench_tiny_$$
"$gen" --patients 40 --versions 2 --cases 400 --reviews 800 --progress 800 --exclusion-days 800 --fee-days 8000
"$bench" --runs 1

#!/bin/sh
# Builds the benchmarks with their peers and runs them: bench.sh [name-filter]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/install-deps.sh" "$root/scripts/packages-bench.txt"
"$root/scripts/build.sh" "$root/build/bench" -DCMAKE_BUILD_TYPE=Release -DZOLK_BENCH=ON -DZOLK_TESTS=OFF
for b in "$root"/build/bench/bench/bench_*; do
  case "$b" in *"${1:-}"*) echo "== $(basename "$b")"; "$b" ;; esac
done

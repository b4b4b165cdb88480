#!/bin/sh
# Builds the benchmarks with their peers, in the optimised build that scripts/run.sh starts
# (Release, -O3), and runs them on one core: bench.sh [program-filter [case-filter]].
# Each case runs beside its peer in interleaved rounds; the printed ratio is peer time / ours.
# ZOLK_BENCH_CPU picks the core (default: the last one); ZOLK_BENCH_ROUNDS the rounds (15).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/install-deps.sh" "$root/scripts/packages-bench.txt"
"$root/scripts/build.sh" "$root/build/bench" -DCMAKE_BUILD_TYPE=Release -DZOLK_BENCH=ON -DZOLK_TESTS=OFF \
  -- bench_dconv bench_fits_read bench_gw_text bench_gw_widgets bench_gw_window bench_io_open_save bench_kernels \
  bench_proccell_chain bench_regions bench_slice_update bench_sobj_draw
cpu=${ZOLK_BENCH_CPU:-$(($(nproc) - 1))}
pin=""
command -v taskset >/dev/null 2>&1 && pin="taskset -c $cpu"
for b in "$root"/build/bench/bench/bench_*; do
  case "$b" in *"${1:-}"*)
    echo "== $(basename "$b")"
    # shellcheck disable=SC2086
    $pin "$b" --rounds "${ZOLK_BENCH_ROUNDS:-15}" --filter "${2:-}" ;;
  esac
done

#!/bin/sh
# Builds the benchmarks in the optimised build that scripts/run.sh starts (Release, -O3) and runs
# them all, installing nothing: bench.sh [program-filter [case-filter]].
#
# The peers are Debian packages (scripts/packages-bench.txt), installed once, as root, with
#   sh scripts/install-deps.sh scripts/packages-bench.txt
# A benchmark whose peer is missing runs our side alone; the packages missing are named first.
#
# The paired programs (bench/*.cpp) run on one core, each case beside its peer in interleaved
# rounds; the printed ratio is peer time / ours. bench_kernels runs twice: at the widest vector
# level of both sides, then at equal width (ours at SSE2, OpenCV limited to its SSE2 baseline),
# each run first reporting the rotated nearest and bilinear modes' accuracy against exact geometry.
# The toolkit's and the objects' drawing programs (bench_gw_text, bench_gw_widgets,
# bench_gw_window, bench_sobj_draw), whose goals are frame rates, are not pinned: Mesa's llvmpipe
# rasterises with a thread per core, and on one core it draws inline after the frame's own work,
# which no user sees. Where they have a peer, the two sides still alternate.
# The start-up and view benchmarks run the program itself, not pinned (Mesa's llvmpipe draws
# with threads): bench_view_pan in its own process on SDL's offscreen driver, bench_area_objects
# (the resident size that each vector object kept on the picture adds, and what it holds),
# board_start.py,
# board_compiles.py (what LLVM compiles for the software renderer before the board is whole),
# view_start.py and resident_growth.py (the resident size that objects drawn and deleted,
# sources closed and frames played leave behind) under a private Xvfb. A benchmark that fails
# (the start-up scripts also when a goal is missed) is named at the end, with exit status 1; the
# others still run.
# ZOLK_BENCH_CPU picks the core (default: the last one); ZOLK_BENCH_ROUNDS the rounds (15 for
# the pairs; the start-up scripts keep their own default unless it is set).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/bench"
python=/usr/bin/python3
[ -x "$python" ] || python=python3

missing=""
for p in $(sed -e 's/#.*//' "$root/scripts/packages.txt" "$root/scripts/packages-bench.txt"); do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then echo "not installed (those peers are left out):$missing"; fi

"$root/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=Release -DZOLK_BENCH=ON -DZOLK_TESTS=OFF
cpu=${ZOLK_BENCH_CPU:-$(($(nproc) - 1))}
pin=""
command -v taskset >/dev/null 2>&1 && pin="taskset -c $cpu"
rounds=${ZOLK_BENCH_ROUNDS:-15}
failed=""
wanted() { case "$1" in *"${filter:-}"*) return 0 ;; esac; return 1; }
filter=${1:-}
cases=${2:-}

for b in "$build"/bench/bench_*; do
  [ -x "$b" ] || continue
  name=$(basename "$b")
  wanted "$name" || continue
  echo "== $name"
  case "$name" in
    bench_view_pan | bench_area_objects)
      "$b" || failed="$failed $name" ;;
    bench_gw_text | bench_gw_widgets | bench_gw_window | bench_sobj_draw)
      "$b" --rounds "$rounds" --filter "$cases" || failed="$failed $name" ;;
    bench_kernels)
      # shellcheck disable=SC2086
      $pin "$b" --rounds "$rounds" --filter "$cases" || failed="$failed $name"
      echo "== $name, equal width"
      # shellcheck disable=SC2086
      ZOLK_SIMD=sse2 OPENCV_CPU_DISABLE=SSE3,SSSE3,SSE4.1,SSE4.2,POPCNT,FP16,AVX,FMA3,AVX2,AVX512F,AVX512BW,AVX512CD,AVX512DQ,AVX512VL,AVX512-SKX \
        $pin "$b" --rounds "$rounds" --filter "$cases" || failed="$failed $name(sse2)" ;;
    *)
      # shellcheck disable=SC2086
      $pin "$b" --rounds "$rounds" --filter "$cases" || failed="$failed $name" ;;
  esac
done

for s in board_start board_compiles view_start; do
  wanted "$s" || continue
  echo "== $s"
  if [ -n "${ZOLK_BENCH_ROUNDS:-}" ]; then
    "$python" "$root/bench/$s.py" "$build" --rounds "$ZOLK_BENCH_ROUNDS" || failed="$failed $s"
  else
    "$python" "$root/bench/$s.py" "$build" || failed="$failed $s"
  fi
done
# What the program keeps of objects drawn and deleted, sources closed and frames played.
if wanted resident_growth; then
  echo "== resident_growth"
  "$python" "$root/bench/resident_growth.py" "$build" || failed="$failed resident_growth"
fi
if [ -n "$failed" ]; then
  echo "failed or missed a goal:$failed"
  exit 1
fi

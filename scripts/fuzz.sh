#!/bin/sh
# Fuzzes the parsers (file readers, command line, calculator, hand-over frame) with libFuzzer
# under ASan and UBSan (clang):
#   scripts/fuzz.sh [SECONDS] [TARGET...]
# Every target (fuzz/fuzz_<name>.cpp; all by default) runs SECONDS (default 60) over its corpus
# in build/fuzz-corpus/<name>, which starts from the target's seeds; ZOLK_FUZZ_JOBS of them at
# a time (default: one per core), and the build takes as many jobs. A crash, leak, hang or
# memory bomb leaves its input in build/fuzz-crashes/. With ZOLK_FUZZ_RUNS=N a target ends
# after N executions (or SECONDS, whichever comes first). The last line of each target tells
# its executions.
# The target "work" measures cost rather than memory faults: it is built without the
# sanitizers (in build/fuzz-work, as the release build runs) and holds each input to
# ZOLK_FUZZ_CPU_SECONDS of processor time per reader (default 2) and the peak memory of
# ZOLK_FUZZ_WORK_RSS_MB (default 320: 256 for the reader, the rest for libFuzzer's corpus).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
secs=${1:-60}
[ $# -gt 0 ] && shift
build=${ZOLK_FUZZ_BUILD:-$root/build/fuzz}
workbuild=${ZOLK_FUZZ_WORK_BUILD:-$root/build/fuzz-work}
corpora=$root/build/fuzz-corpus
crashes=$root/build/fuzz-crashes
jobs=${ZOLK_FUZZ_JOBS:-$(nproc)}

if ! command -v clang++ >/dev/null 2>&1 || ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  apt-get install -y clang libclang-rt-14-dev
fi

# The programs run where they are built: -march=native also lets clang inline the vector
# kernels that the converters pick at run time.
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZOLK_TESTS=OFF \
  -DZOLK_SANITIZE=ON -DZOLK_LIBFUZZER=ON -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link \
  "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link -march=native" >/dev/null

if [ $# -eq 0 ]; then
  set -- $(cd "$root/fuzz" && ls fuzz_*.cpp | sed 's/^fuzz_//; s/\.cpp$//')
fi
targets=""
work=0
for t in "$@"; do
  if [ "$t" = work ]; then work=1; else targets="$targets fuzz_$t"; fi
done
# shellcheck disable=SC2086
[ -z "$targets" ] || ninja -C "$build" -j "$jobs" $targets
if [ $work -eq 1 ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$workbuild" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZOLK_TESTS=OFF \
    -DZOLK_LIBFUZZER=ON -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link -march=native" \
    -DCMAKE_CXX_FLAGS_RELEASE=-O2 >/dev/null
  ninja -C "$workbuild" -j "$jobs" fuzz_work
fi

mkdir -p "$crashes"
# A small quarantine: freed memory comes back soon, so that the targets that open and write
# files (each with its own buffers) do not fault in fresh pages on every execution.
ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=16}
export ASAN_OPTIONS
run() {
  mkdir -p "$corpora/$1"
  (
    cd "$corpora/$1"
    if [ "$1" = work ]; then
      # Inputs up to 1 MiB (the seeds are that large); the wall-clock limit only catches a hang.
      ZOLK_FUZZ_CPU_SECONDS=${ZOLK_FUZZ_CPU_SECONDS:-2} ZOLK_FUZZ_SEEDS="$corpora/$1" "$workbuild/fuzz/fuzz_$1" \
        "$corpora/$1" -max_total_time="$secs" ${ZOLK_FUZZ_RUNS:+-runs=$ZOLK_FUZZ_RUNS} -max_len=1048576 -timeout=60 \
        -rss_limit_mb="${ZOLK_FUZZ_WORK_RSS_MB:-320}" -malloc_limit_mb=256 -handle_xfsz=0 -print_final_stats=1 \
        -artifact_prefix="$crashes/$1-" >"$build/fuzz-$1.log" 2>&1 && r=0 || r=$?
    else
      ZOLK_FUZZ_SEEDS="$corpora/$1" "$build/fuzz/fuzz_$1" "$corpora/$1" -max_total_time="$secs" \
        ${ZOLK_FUZZ_RUNS:+-runs=$ZOLK_FUZZ_RUNS} -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=1024 -handle_xfsz=0 \
        -print_final_stats=1 -artifact_prefix="$crashes/$1-" >"$build/fuzz-$1.log" 2>&1 && r=0 || r=$?
    fi
    echo "$1: exit $r executions $(sed -n 's/^stat::number_of_executed_units: *//p' "$build/fuzz-$1.log")"
  )
}
# One lane per job: lane k runs every jobs-th target from the k-th on, one after another.
lane=0
while [ "$lane" -lt "$jobs" ]; do
  (
    i=0
    for t in "$@"; do
      if [ $((i % jobs)) -eq "$lane" ]; then run "$t"; fi
      i=$((i + 1))
    done
  ) &
  lane=$((lane + 1))
done
wait

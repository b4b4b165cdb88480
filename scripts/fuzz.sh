#!/bin/sh
# Fuzzes the parsers (file readers, command line, calculator, hand-over frame) with libFuzzer
# under ASan and UBSan (clang):
#   scripts/fuzz.sh [SECONDS] [TARGET...]
# Every target (fuzz/fuzz_<name>.cpp; all by default) runs SECONDS (default 60) in parallel
# over its corpus in build/fuzz-corpus/<name>, which starts from the target's seeds. A crash,
# leak, hang or memory bomb leaves its input in build/fuzz-crashes/. The last line of each
# target tells its executions.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
secs=${1:-60}
[ $# -gt 0 ] && shift
build=${ZOLK_FUZZ_BUILD:-$root/build/fuzz}
corpora=$root/build/fuzz-corpus
crashes=$root/build/fuzz-crashes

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
for t in "$@"; do targets="$targets fuzz_$t"; done
# shellcheck disable=SC2086
ninja -C "$build" $targets

mkdir -p "$crashes"
for t in "$@"; do
  mkdir -p "$corpora/$t"
  (
    cd "$corpora/$t"
    ZOLK_FUZZ_SEEDS="$corpora/$t" "$build/fuzz/fuzz_$t" "$corpora/$t" -max_total_time="$secs" -timeout=10 \
      -rss_limit_mb=2048 -malloc_limit_mb=1024 -handle_xfsz=0 -print_final_stats=1 -artifact_prefix="$crashes/$t-" \
      >"$build/fuzz-$t.log" 2>&1
    echo "$t: exit $? executions $(sed -n 's/^stat::number_of_executed_units: *//p' "$build/fuzz-$t.log")"
  ) &
done
wait

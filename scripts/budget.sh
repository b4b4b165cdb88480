#!/bin/sh
# Runs every reader over the fuzz corpora and the fuzz targets' seeds (the files that ask for
# far more than they hold among them), each input at most 1 MiB, in the release build, and
# checks that each run refuses or finishes within 2 s of processor time and 256 MiB peak:
#   scripts/budget.sh [DIR...]    (more folders of inputs; options go to bench/readers_budget.py
#                                  through ZOLK_BUDGET_OPTS, e.g. "--wall --jobs 2")
# The corpora are build/fuzz-corpus/* when scripts/fuzz.sh has run.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/ci
"$root/scripts/build.sh" "$build" -DZOLK_WERROR=ON -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-O2 \
  -- zprobe write_seeds
seeds=$root/build/budget-seeds
rm -rf "$seeds"
"$build/fuzz/write_seeds" "$seeds"
dirs="$seeds"
[ -d "$root/build/fuzz-corpus" ] && dirs="$dirs $root/build/fuzz-corpus"
# shellcheck disable=SC2086
exec /usr/bin/python3 "$root/bench/readers_budget.py" "$build/tools/zprobe" $dirs "$@" ${ZOLK_BUDGET_OPTS:-}

#!/bin/sh
# Installs what is missing, builds the optimised program (the build the benchmarks measure:
# Release, -O3), and starts it on the bundled sample.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build/release" -DCMAKE_BUILD_TYPE=Release -DZOLK_TESTS=OFF
bin="$root/build/release/zolk32"
status=0
"$bin/zolk32" "$root/samples/starfield.fits" || status=$?
# The program has no window yet: show what it did, and what it reads from the sample.
echo "--- $bin/zolk32.log"
cat "$bin/zolk32.log"
echo "--- the sample as the FITS reader sees it"
"$root/build/release/tools/zprobe" read "$root/samples/starfield.fits" 2>/dev/null | grep -E '^(format|sizex|sizey|type|bits|min|max)='
exit $status

#!/bin/sh
# Installs what is missing, builds the optimised program (the build the benchmarks measure:
# Release, -O3), and starts it on the bundled sample.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build/release" -DCMAKE_BUILD_TYPE=Release -DZOLK_TESTS=OFF
bin="$root/build/release/zolk32"
# The board window opens on the sample; the program's log is written beside it.
exec "$bin/zolk32" "$root/samples/starfield.fits"

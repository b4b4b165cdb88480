#!/bin/sh
# Installs what is missing, builds, and starts the program on the bundled sample.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build/release" -DZOLK_TESTS=OFF
# Until the program has its window, the library's self-check stands in for it.
exec "$root/build/release/tools/zprobe" cpu

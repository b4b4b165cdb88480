#!/bin/sh
# Configures and builds into a folder: build.sh DIR [cmake options...] [-- ninja targets...]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1
shift
opts=""
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  opts="$opts $1"
  shift
done
[ $# -gt 0 ] && shift
# shellcheck disable=SC2086
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $opts >/dev/null
ninja -C "$dir" "$@"

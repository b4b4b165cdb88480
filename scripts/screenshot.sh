#!/bin/sh
# Takes the README's picture of the board: zolk32 on the bundled sample under a private Xvfb,
# with the options window of the opened file shown by its button, saved as docs/board.png.
# Usage: sh scripts/screenshot.sh [BUILD_DIR]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
program="$build/zolk32/zolk32"
[ -x "$program" ] || { echo "no program at $program: build first (sh scripts/build.sh $build)" >&2; exit 1; }

work=$(mktemp -d)
xpid=""
zpid=""
cleanup() {
  [ -n "$zpid" ] && kill "$zpid" 2>/dev/null || true
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

# A display of our own: Xvfb picks a free number and writes it to the pipe.
mkfifo "$work/displayfd"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/displayfd" >/dev/null 2>&1 &
xpid=$!
read -r number <"$work/displayfd"
export DISPLAY=":$number" SDL_VIDEODRIVER=x11

# The program in a folder of its own (its log lands beside it), with a private runtime folder
# so that it is the first instance.
mkdir -p "$work/run" "$work/program"
cp "$program" "$work/program/zolk32"
XDG_RUNTIME_DIR="$work/run" "$work/program/zolk32" "$root/samples/starfield.fits" >/dev/null 2>&1 &
zpid=$!

window=""
tries=0
while [ -z "$window" ] && [ $tries -lt 200 ]; do
  window=$(xdotool search --onlyvisible --name '^ZOLK LAB' 2>/dev/null | head -n 1 || true)
  tries=$((tries + 1))
  sleep 0.1
done
[ -n "$window" ] || { echo "the board window did not appear" >&2; exit 1; }
# Let it finish opening the sample and painting, then press the options button (the last of
# the command column) to show the file's panels with their tab strip.
sleep 2
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove $((X + 40)) $((Y + 158)) click 1
sleep 2
# Over the empty draw area, so that the column and the status line stay in view.
options=$(xdotool search --onlyvisible --name 'Options$' 2>/dev/null | head -n 1 || true)
[ -n "$options" ] && xdotool windowmove "$options" $((X + 500)) $((Y + 40))
sleep 1
mkdir -p "$root/docs"
import -window root "$root/docs/board.png"
echo "$root/docs/board.png"

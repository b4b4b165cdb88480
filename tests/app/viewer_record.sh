#!/bin/sh
# A log viewer for the tests: writes the words it was started with, one a line, and stays.
printf '%s\n' "$@" > "$ZOLK_VIEWER_RECORD.tmp"
mv "$ZOLK_VIEWER_RECORD.tmp" "$ZOLK_VIEWER_RECORD"
exec sleep 60

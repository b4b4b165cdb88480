#!/bin/sh
# Installs what is missing, builds, and runs every test headless: the normal build with
# warnings as errors (unit, gl and e2e tiers, the headless libraries' unit tests left to the next),
# then the headless configuration alone (ZOLK_GUI=OFF),
# then the unit tier and the program's end-to-end runs of sources and objects ending under ASan
# and UBSan, then the frame player's tests under ThreadSanitizer.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
"$root/scripts/install-deps.sh"
# The user locales the tests run the program under: GTK takes the environment's at the first
# dialog, and under these the C library folds and writes numbers otherwise than under "C".
# Made only as root and only when missing; without them those tests are skipped.
if [ "$(id -u)" -eq 0 ]; then
  for l in tr_TR de_DE; do
    locale -a | grep -qx "$l.utf8" || localedef -i "$l" -f UTF-8 "$l.UTF-8" ||
      echo "could not make the locale $l.UTF-8: the tests that need it are skipped"
  done
  # Locales of other encodings, under which the C library's texts come neither in UTF-8 nor in the
  # program's code page: the log stays UTF-8 there too.
  for l in tr_TR.ISO-8859-9:tr_TR.iso88599 ja_JP.EUC-JP:ja_JP.eucjp; do
    name=${l%%:*} listed=${l#*:} lang=${l%%.*} charset=${name#*.}
    locale -a | grep -qx "$listed" || localedef -i "$lang" -f "$charset" "$name" ||
      echo "could not make the locale $name: the tests that need it are skipped"
  done
fi
# The tests of links and folders that another user planted give them to a second account, which
# only root may do: made here when missing. Run by another user, those tests skip and say so.
if [ "$(id -u)" -eq 0 ] && ! getent passwd zolkother >/dev/null; then
  useradd -M -r -s /usr/sbin/nologin zolkother
fi
# Headless: no test may reach the user's display or session bus.
unset DISPLAY WAYLAND_DISPLAY
export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1

status=0
failed=""
# Each stage prints its time, so a slow CI run shows which stage grew.
start=$(date +%s)
# They are listed again at the end, beside the failures, where a log's tail shows them.
times=""
stage() {
  now=$(date +%s)
  echo "== $1: $((now - start)) s since the start"
  times="$times $1 $((now - start)) s;"
}
# Each stage that fails names its tests again at the very end, where a log's tail shows them.
fail() {
  status=1
  log="$1/Testing/Temporary/LastTestsFailed.log"
  failed="$failed
$2: $( [ -f "$log" ] && tr '\n' ' ' <"$log" || echo "(no test list)")"
}
# The headless configuration compiles its libraries with the very commands of the normal build:
# a compiler cache of this run's own (in the build folder, emptied first) hands it those objects
# when both build from scratch, as in CI. Its settings live in the launcher, which the two build
# folders keep; depend mode: a miss costs no second run of the preprocessor.
ccache_env="CCACHE_DIR=$root/build/ccache CCACHE_DEPEND=1 CCACHE_MAXSIZE=5G"
rm -rf "$root/build/ccache"
launcher="env;$(echo "$ccache_env" | tr ' ' ';');ccache"
cache="-DCMAKE_CXX_COMPILER_LAUNCHER=$launcher -DCMAKE_C_COMPILER_LAUNCHER=$launcher"
# The product at -O2 without debug info (test code at -O1): CI builds from scratch on two cores;
# asserts stay on.
# shellcheck disable=SC2086
"$root/scripts/build.sh" "$root/build/ci" -DZOLK_WERROR=ON -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-O2 $cache
# The asan_e2e tests run on the sanitizer build below, which sees more than this one would; those
# labelled headless in the headless tier, built there from the same sources with the same flags.
stage "normal build"
ctest --test-dir "$root/build/ci" -j "$jobs" -LE '^(asan_e2e|headless)$' --output-on-failure || fail "$root/build/ci" "normal tier"
stage "normal tier"

# The headless half alone, from a clean configure, as on a machine without the display packages:
# pkg-config finds nothing and CMake may look for none of them; no program it builds may need one.
rm -rf "$root/build/headless"
# shellcheck disable=SC2086
env $ccache_env ccache --zero-stats >/dev/null
# shellcheck disable=SC2086
PKG_CONFIG_LIBDIR=/nonexistent "$root/scripts/build.sh" "$root/build/headless" -DZOLK_GUI=OFF -DZOLK_WERROR=ON \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-O2 $cache --no-warn-unused-cli \
  -DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON -DCMAKE_DISABLE_FIND_PACKAGE_SDL2=ON -DCMAKE_DISABLE_FIND_PACKAGE_OpenGL=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_Freetype=ON -DCMAKE_DISABLE_FIND_PACKAGE_Fontconfig=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTK3=ON -DCMAKE_DISABLE_FIND_PACKAGE_X11=ON
# Every program it builds (test programs, fuzz targets, seed writer), not only the test programs.
for exe in $(find "$root/build/headless" -name CMakeFiles -prune -o -type f -perm -u+x -print); do
  ldd "$exe" >/dev/null 2>&1 || continue  # scripts and other non-programs
  if ldd "$exe" | grep -E 'lib(SDL2|GL|GLU|EGL|GLX|OpenGL|freetype|fontconfig|gtk|gdk|X11|xcb)[-.]'; then
    echo "$exe needs a display library"
    status=1; failed="$failed
headless: $exe needs a display library"
  fi
done
# shellcheck disable=SC2086
echo "compiler cache, headless build: $(env $ccache_env ccache --show-stats | grep -E '^ *(Hits|Misses):' | tr -s ' ' | tr '\n' ' ')"
stage "headless build"
ctest --test-dir "$root/build/headless" -j "$jobs" --output-on-failure || fail "$root/build/headless" "headless tier"
stage "headless tier"

# Unoptimised, with line tables only: the reports name file and line, and the build is a tenth
# quicker than with full debug information. Programs not position-independent: a sanitizer
# program relocates nearly two million pointers at each start otherwise, which doubles the start
# of each of the unit tier's thousand test runs.
asan="-DZOLK_WERROR=ON -DZOLK_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1
  -DCMAKE_EXE_LINKER_FLAGS=-no-pie"
# shellcheck disable=SC2086
"$root/scripts/build.sh" "$root/build/asan" $asan -- unit_tests
stage "ASan unit build"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$root/build/asan" -L unit -j "$jobs" --output-on-failure || fail "$root/build/asan" "ASan unit tier"
stage "ASan unit tier"

# The program itself on the same build, driven end to end through every way a source or an object
# ends and through a seeded run of random actions: only zolk32 and that test program are added.
# shellcheck disable=SC2086
"$root/scripts/build.sh" "$root/build/asan" $asan -- zolk32 test_sobjdraw_e2e
stage "ASan e2e build"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$root/build/asan" -L asan_e2e -j "$jobs" --output-on-failure ||
  fail "$root/build/asan" "ASan e2e tier"
stage "ASan e2e tier"

# The frame player's tests, its threaded stress test among them, under ThreadSanitizer: only the
# draw area's test program is built.
"$root/scripts/build.sh" "$root/build/tsan" -DZOLK_WERROR=ON -DZOLK_TSAN=ON -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS_RELEASE=-O1 -- test_area
stage "TSan build"
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --test-dir "$root/build/tsan" -R '^Player' -j "$jobs" --output-on-failure || fail "$root/build/tsan" "TSan player tier"
stage "TSan player tier"

echo "Stages (seconds since the start):$times"
[ -n "$failed" ] && printf 'Failed:%s\n' "$failed"
[ $status -eq 0 ] && echo "ALL TESTS PASSED" || echo "TESTS FAILED"
exit $status

#!/usr/bin/env bash
# Builds the support library and its unit tests for 64-bit Windows with the
# MinGW-w64 cross compiler and runs them under Wine, in a throwaway Wine
# prefix. Non-interactive; any failure ends the script with a non-zero status.
#   tools/windows-tests.sh            install what is missing, build, test
# Environment: ZEMBRA_WINDOWS_BUILD_DIR (default build-windows),
# ZEMBRA_WINDOWS_BUILD_TYPE (default RelWithDebInfo).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build_dir=${ZEMBRA_WINDOWS_BUILD_DIR:-build-windows}
build_type=${ZEMBRA_WINDOWS_BUILD_TYPE:-RelWithDebInfo}
jobs=$(nproc)

# ---- Packages ----------------------------------------------------------------
tools/deps.sh windows

# ---- Build ---------------------------------------------------------------------
wine_cmd=$(command -v wine || command -v wine64 || true)
if [ -z "$wine_cmd" ]; then
  echo "windows-tests: no wine launcher found" >&2
  exit 1
fi

cmake -S . -B "$build_dir" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$wine_cmd" \
  -DCMAKE_BUILD_TYPE="$build_type" \
  -DZEMBRA_BUILD_TESTS=ON \
  -DZEMBRA_WERROR=ON >/dev/null
cmake --build "$build_dir" -j"$jobs"

# ---- Wine prefix ---------------------------------------------------------------
# A fresh prefix for every run, so nothing a test wrote to the registry survives
# and nothing of the user's own prefix is touched. No display: the tests are
# console programs, and the mono and gecko installers are skipped.
WINEPREFIX=$(mktemp -d /tmp/zembra-wine.XXXXXX)
export WINEPREFIX
export WINEARCH=win64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

cleanup() {
  # Stops this prefix's wineserver only, then removes the prefix.
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT

echo "== Preparing a Wine prefix in $WINEPREFIX"
if ! timeout 300 wineboot --init >/dev/null 2>&1; then
  echo "windows-tests: wineboot failed or timed out" >&2
  exit 1
fi
# wineboot returns before the prefix is fully written; wait for the server
# that it started to finish with it.
timeout 120 wineserver -w || true

# ---- Tests ---------------------------------------------------------------------
ctest --test-dir "$build_dir" --output-on-failure --no-tests=error --timeout 600 -j1

#!/usr/bin/env bash
# Cross-builds the game's core for 64-bit Windows with mingw-w64 (the rules, the digest,
# the record files, qob-record and their tests: the part that needs no Qt) and runs its
# tests under Wine with CTest; exits non-zero when one fails. Installs what is missing
# with apt-get and builds in build-windows/, with GoogleTest for Windows built once in
# build-windows/googletest and Wine's prefix made once in build-windows/wine.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-windows"
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
jobs="$(nproc)"

"$root/scripts/install-missing.sh" cmake make googletest g++-mingw-w64-x86-64-posix wine wine64

launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi

# GoogleTest from Debian's sources, built with the cross compiler; again when the
# package changes.
gtest="$build/googletest"
gtest_version="$(dpkg-query -W -f='${Version}' googletest)"
if [ "$(cat "$gtest/version" 2>/dev/null)" != "$gtest_version" ]; then
  rm -rf "$gtest"
  cmake -S /usr/src/googletest -B "$gtest/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF -DCMAKE_INSTALL_PREFIX="$gtest/install" \
    "${launcher[@]}" >/dev/null
  cmake --build "$gtest/build" -j"$jobs" >/dev/null
  cmake --install "$gtest/build" >/dev/null
  echo "$gtest_version" >"$gtest/version"
fi

# Wine, quiet and without windows: no display, no offer to install Mono or Gecko, and
# file names on the command line read as UTF-8 whatever the caller's locale.
wine_env=(
  -u DISPLAY -u WAYLAND_DISPLAY
  WINEPREFIX="$build/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
)
run_wine() { env "${wine_env[@]}" "$@"; }

# The prefix is made once; its first start takes a while.
if [ ! -f "$build/wine/.made" ]; then
  rm -rf "$build/wine"
  mkdir -p "$build"
  echo "Making Wine's prefix in $build/wine"
  # Without 32-bit Wine it says it lacks syswow64's rundll32, which nothing here needs.
  if ! { run_wine wineboot --init && run_wine wineserver --wait; } >"$build/wine-init.log" 2>&1; then
    cat "$build/wine-init.log"
    exit 1
  fi
  touch "$build/wine/.made"
fi
# One Wine server for the whole run, so that each test program starts quickly, and
# Wine's own services started here: started by a test, they would keep its standard
# error open, and CTest would wait for it until the test timed out.
run_wine wineserver --persistent
trap 'run_wine wineserver --kill || true' EXIT
run_wine wineboot </dev/null >/dev/null 2>&1

# The emulator goes into the build, so that CTest run by hand uses the same prefix.
emulator="$(command -v env);$(printf '%s;' "${wine_env[@]}")$(command -v wine)"
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DQOB_CORE_ONLY=ON -DQOB_BUILD_BENCH=OFF -DCMAKE_CXX_FLAGS=-Werror \
  -DGTest_DIR="$gtest/install/lib/cmake/GTest" -DCMAKE_CROSSCOMPILING_EMULATOR="$emulator" \
  "${launcher[@]}" >/dev/null
cmake --build "$build" -j"$jobs"
ctest --test-dir "$build" --output-on-failure -j"$jobs"

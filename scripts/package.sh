#!/usr/bin/env bash
# Builds the Debian packages of the game and its website in build-deb/:
# qob_VERSION_ARCH.deb (the game and qob-record), qob-site_VERSION_ARCH.deb (the
# website and its service) and their debugging symbols (*-dbgsym_*.deb).
# QOB_SITE_URL=https://... in the environment sets the game's website.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/build-deb"
src="$out/src"

"$root/scripts/deps.sh" debhelper dpkg-dev scdoc

# The packages' version is the project's.
project=$(sed -n 's/^project(qob VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
changelog=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
if [ "$project" != "$changelog" ]; then
    echo "package: debian/changelog is at $changelog, the project at $project: add a changelog entry" >&2
    exit 1
fi

# A copy of the tree as git sees it (uncommitted changes included), since
# dpkg-buildpackage builds in the tree and writes the packages beside it.
rm -rf "$src" "$out"/*.deb "$out"/*.buildinfo "$out"/*.changes
mkdir -p "$src"
if git -C "$root" rev-parse --git-dir >/dev/null 2>&1; then
    (cd "$root" && git ls-files -z --cached --others --exclude-standard |
        tar --null -T - --ignore-failed-read -cf - 2>/dev/null) | tar -C "$src" -xf -
else
    tar -C "$root" --exclude='./build*' -cf - . | tar -C "$src" -xf -
fi

# ccache, where it is installed, across builds in other folders too.
if command -v ccache >/dev/null; then
    export CMAKE_CXX_COMPILER_LAUNCHER=ccache
    export CCACHE_DIR="${CCACHE_DIR:-$(ccache -k cache_dir)}" CCACHE_BASEDIR="$src" CCACHE_NOHASHDIR=true
fi
(cd "$src" && dpkg-buildpackage -b -us -uc -j"$(nproc)")
rm -rf "$src"
ls -l "$out"/*.deb

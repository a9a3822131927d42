#!/usr/bin/env bash
# Builds the Debian packages of Quarnel in Release and writes
# build/quarnel-report_<version>_<arch>.deb (the command) and
# build/quarnel_<version>_<arch>.deb (the window) (or under BUILD_DIR).
# Installs the build dependencies of debian/control when they are missing
# (with sudo when not root). The source is copied to build/package first, so
# the checkout stays clean; the build's output goes to
# build/package/build.log, the source package and the .changes stay there.
set -euo pipefail
# shellcheck source=SCRIPTDIR/install-common.sh
source "$(dirname "$(realpath "$0")")/install-common.sh"

usage() { echo "usage: $0" >&2; exit 2; }
[[ $# -eq 0 ]] || usage
root=$(dirname "$(dirname "$(realpath "$0")")")
build=${BUILD_DIR:-$root/build}
work=$build/package

if ! command -v dpkg-checkbuilddeps >/dev/null \
        || ! (cd "$root" && dpkg-checkbuilddeps) 2>/dev/null; then
    echo "Installing the build dependencies of debian/control ..." >&2
    apt_get build-dep "$root" >&2
fi

# The version has one home, the CMake project; the changelog must agree.
version=$(sed -n 's/^project(Quarnel VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
packaged=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
if [[ $version != "$packaged" ]]; then
    echo "package.sh: CMakeLists.txt says version $version but debian/changelog" \
         "$packaged: add a changelog entry for $version." >&2
    exit 1
fi
arch=$(dpkg --print-architecture)
debs=("quarnel-report_${version}_${arch}.deb" "quarnel_${version}_${arch}.deb")

echo "Building ${debs[*]} in Release (log: $work/build.log) ..." >&2
source=$work/quarnel-$version
rm -rf "$work"
mkdir -p "$source"
tar -C "$root" --exclude=./.git --exclude=./build --exclude='./build-*' \
    --exclude="./$(realpath -m --relative-to="$root" "$build")" -cf - . \
    | tar -C "$source" -xf -
cmake_args=()
# Rebuilds reuse what an earlier one compiled (the copy's path stays the same).
command -v ccache >/dev/null && cmake_args+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
if ! (cd "$source" && QUARNEL_CMAKE_ARGS="${cmake_args[*]}" \
        dpkg-buildpackage -us -uc) >"$work/build.log" 2>&1; then
    tail -n 30 "$work/build.log" >&2
    echo "package.sh: the package build failed; the whole log is $work/build.log" >&2
    exit 1
fi
# The source package and .changes stay in build/package, for lintian.
for deb in "${debs[@]}"; do
    cp "$work/$deb" "$build/$deb"
    echo "$build/$deb"
done
rm -rf "$source"

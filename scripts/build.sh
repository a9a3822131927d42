#!/usr/bin/env bash
# Configures and builds Quarnel in build/ (or BUILD_DIR): every target, or
# only those named.
set -euo pipefail

usage() { echo "usage: $0 [TARGET...]" >&2; exit 2; }
root=$(dirname "$(dirname "$(realpath "$0")")")
build=${BUILD_DIR:-$root/build}

launcher=()
# Rebuilds in other checkouts reuse what one has compiled.
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)" ${1:+--target "$@"}

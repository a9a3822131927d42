#!/usr/bin/env bash
# Configures and builds Quarnel in build/ (or BUILD_DIR): every target, or
# only those named. QUARNEL_CMAKE_ARGS adds options to the configure step.
set -euo pipefail

usage() { echo "usage: $0 [TARGET...]" >&2; exit 2; }
root=$(dirname "$(dirname "$(realpath "$0")")")
build=${BUILD_DIR:-$root/build}

launcher=()
# Rebuilds in other checkouts reuse what one has compiled.
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
# shellcheck disable=SC2086  # one word per option
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
    ${QUARNEL_CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j "$(nproc)" ${1:+--target "$@"}

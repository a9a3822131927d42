#!/usr/bin/env bash
# Configures and builds Quarnel in build/ (or BUILD_DIR) with the default
# preset of CMakePresets.json: every target, or only those named.
# QUARNEL_CMAKE_ARGS adds options to the configure step, such as
# -DQUARNEL_WINDOW=OFF for quarnel-report alone.
set -euo pipefail

usage() { echo "usage: $0 [TARGET...]" >&2; exit 2; }
for target in "$@"; do
    [[ $target != -* ]] || usage
done
root=$(dirname "$(dirname "$(realpath "$0")")")
build=${BUILD_DIR:-$root/build}

launcher=()
# Rebuilds in other checkouts reuse what one has compiled.
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
# Warnings and errors only, but all of them.
# shellcheck disable=SC2086  # one word per option
cmake -S "$root" --preset default -B "$build" --log-level=WARNING "${launcher[@]}" \
    ${QUARNEL_CMAKE_ARGS:-}
cmake --build "$build" -j "$(nproc)" ${1:+--target "$@"}

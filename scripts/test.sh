#!/usr/bin/env bash
# Installs what the tests need (scripts/setup.sh: all of it, the demo's and
# the tests' own), builds, and runs every test. The tests start and stop
# their own MariaDB and Firebird servers on unix sockets and loopback.
set -euo pipefail

usage() { echo "usage: $0" >&2; exit 2; }
[[ $# -eq 0 ]] || usage
root=$(dirname "$(dirname "$(realpath "$0")")")
build=${BUILD_DIR:-$root/build}

"$root/scripts/setup.sh"
# On, also in a build folder that the demo configured without them; after
# the caller's own options.
QUARNEL_CMAKE_ARGS="${QUARNEL_CMAKE_ARGS:-} -DBUILD_TESTING=ON" "$root/scripts/build.sh"
cd "$build"
ctest --output-on-failure --timeout 300

#!/usr/bin/env bash
# Installs what the tests need, builds, and runs every test. The tests
# start and stop their own MariaDB servers on unix sockets and loopback.
set -euo pipefail

usage() { echo "usage: $0" >&2; exit 2; }
[[ $# -eq 0 ]] || usage
root=$(dirname "$(dirname "$(realpath "$0")")")
build=${BUILD_DIR:-$root/build}

"$root/scripts/setup.sh"
"$root/scripts/build.sh"
cd "$build"
ctest --output-on-failure --timeout 300

#!/usr/bin/env bash
# Installs what the two programs and the demo databases need (setup.sh
# --demo: no test packages), builds the programs, creates the demo arena
# databases when they are missing, and opens the window on them: choose the
# protocol "mysqld-5" (the event log) or "firebirdd-2.0" (the hit table) and
# press Go. Without a display it prints both reports with the headless
# command instead.
set -euo pipefail

usage() { echo "usage: $0" >&2; exit 2; }
[[ $# -eq 0 ]] || usage
root=$(dirname "$(dirname "$(realpath "$0")")")
build=${BUILD_DIR:-$root/build}
demo=$build/demo

# What the preparation prints goes to a log: standard output is the report's.
log=$build/run-demo.log
mkdir -p "$build"
# A new build folder leaves the tests out: GoogleTest is the tests' package.
[[ -f $build/CMakeCache.txt ]] || export QUARNEL_CMAKE_ARGS="${QUARNEL_CMAKE_ARGS:-} -DBUILD_TESTING=OFF"
echo "Preparing the demo (installing what is missing, building quarnel and quarnel-report, creating the demo databases); log: $log" >&2
# (Chained with &&: errexit does not act inside an if's condition.)
if ! {
    "$root/scripts/setup.sh" --demo &&
        "$root/scripts/build.sh" quarnel quarnel-report &&
        "$root/scripts/make-demo.sh" "$demo"
} >"$log" 2>&1; then
    tail -n 20 "$log" >&2
    echo "run-demo.sh: preparing the demo failed; the whole log is $log" >&2
    exit 1
fi

# The demo's own settings, so the user's real ones are never touched.
export XDG_CONFIG_HOME=$demo/config
if [[ -n ${DISPLAY:-} || -n ${WAYLAND_DISPLAY:-} ]]; then
    echo 'Quarnel is open: choose the protocol "mysqld-5" (event log) or "firebirdd-2.0" (hit table) and press Go.' >&2
    exec "$build/bin/quarnel"
fi
for protocol in mysqld-5 firebirdd-2.0; do
    echo "No display: the demo report follows, from quarnel-report --protocol $protocol." >&2
    "$build/bin/quarnel-report" --protocol "$protocol"
done

#!/usr/bin/env bash
# Installs what Quarnel needs, builds it, creates the demo arena databases
# when they are missing, and opens the window on them: choose the protocol
# "mysqld-5" (the event log) or "firebirdd-2.0" (the hit table) and press Go.
# Without a display it prints both reports with the headless command instead.
set -euo pipefail

usage() { echo "usage: $0" >&2; exit 2; }
[[ $# -eq 0 ]] || usage
root=$(dirname "$(dirname "$(realpath "$0")")")
build=${BUILD_DIR:-$root/build}
demo=$build/demo

"$root/scripts/setup.sh"
"$root/scripts/build.sh"
"$root/scripts/make-demo.sh" "$demo"

# The demo's own settings, so the user's real ones are never touched.
export XDG_CONFIG_HOME=$demo/config
if [[ -n ${DISPLAY:-} || -n ${WAYLAND_DISPLAY:-} ]]; then
    echo 'Quarnel is open: choose the protocol "mysqld-5" (event log) or "firebirdd-2.0" (hit table) and press Go.' >&2
    exec "$build/src/app/quarnel"
fi
for protocol in mysqld-5 firebirdd-2.0; do
    echo "No display: the demo report follows, from quarnel-report --protocol $protocol." >&2
    "$build/src/app/quarnel-report" --protocol "$protocol"
done

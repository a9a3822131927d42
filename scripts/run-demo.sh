#!/usr/bin/env bash
# Installs what Quarnel needs, builds it, creates the demo arena database
# when it is missing, and opens the window on it: choose the protocol
# "mysqld-5" and press Go. Without a display it prints the same report with
# the headless command instead.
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
    echo 'Quarnel is open: choose the protocol "mysqld-5" and press Go.' >&2
    exec "$build/src/app/quarnel"
fi
echo "No display: the demo report follows, from quarnel-report --protocol mysqld-5." >&2
exec "$build/src/app/quarnel-report" --protocol mysqld-5

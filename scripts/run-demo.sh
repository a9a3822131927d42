#!/usr/bin/env bash
# Installs what Quarnel needs, builds it, creates the demo arena database
# when it is missing, and runs the report on it with the embedded engine.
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
exec "$build/src/app/quarnel-report" --protocol mysqld-5

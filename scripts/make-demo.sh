#!/usr/bin/env bash
# Creates the demo arena database for the embedded engine, unless it exists:
# DIR/data holds the database and DIR/config/Quarnel/Quarnel.conf the demo's
# own settings, so the demo never touches the user's real data or settings.
set -euo pipefail

usage() { echo "usage: $0 DIR [GAMES]" >&2; exit 2; }
[[ $# -ge 1 && $# -le 2 ]] || usage
dir=$(realpath -m "$1")
games=${2:-240}
here=$(dirname "$(realpath "$0")")

if [[ ! -d $dir/data/vx_system ]]; then
    echo "Creating the demo arena database in $dir/data ..."
    work=$dir/build-server
    trap '"$here/mariadb-test-server.sh" stop "$work" >/dev/null 2>&1 || true' EXIT
    export QUARNEL_TEST_PASSWORD=tulipcar
    "$here/mariadb-test-server.sh" start "$work" >/dev/null
    "$here/mariadb-test-server.sh" load "$work" vx_system "$here/sample-arena.sql" "$games"
    "$here/mariadb-test-server.sh" stop "$work"
    rm -rf "$dir/data"
    mv "$work/data" "$dir/data"
    rm -rf "$work"
    trap - EXIT
fi

mkdir -p "$dir/config/Quarnel"
cat >"$dir/config/Quarnel/Quarnel.conf" <<CONF
; Settings of the Quarnel demo: choose the protocol mysqld-5 and press Go.
[EventLogSettings]
Database=vx_system
User=root
Password=tulipcar

[EmbeddedMySQL]
DataDir=$dir/data
CONF

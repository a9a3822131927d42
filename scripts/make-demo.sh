#!/usr/bin/env bash
# Creates the demo arena databases for the embedded engines, unless they
# exist: DIR/data holds the event log (MariaDB), DIR/hit-table/arena.fdb the
# hit records (Firebird), and DIR/config/Quarnel/Quarnel.conf the demo's own
# settings, so the demo never touches the user's real data or settings.
set -euo pipefail

usage() { echo "usage: $0 DIR [GAMES]" >&2; exit 2; }
[[ $# -ge 1 && $# -le 2 ]] || usage
dir=$(realpath -m "$1")
games=${2:-240}
here=$(dirname "$(realpath "$0")")
# shellcheck source=SCRIPTDIR/test-passwords.sh
source "$here/test-passwords.sh"

if [[ ! -d $dir/data/vx_system ]]; then
    echo "Creating the demo arena database in $dir/data ..."
    work=$dir/build-server
    trap '"$here/mariadb-test-server.sh" stop "$work" >/dev/null 2>&1 || true' EXIT
    export QUARNEL_TEST_PASSWORD=$mariadb_test_password
    "$here/mariadb-test-server.sh" start "$work" >/dev/null
    "$here/mariadb-test-server.sh" load "$work" vx_system "$here/sample-arena.sql" "$games"
    "$here/mariadb-test-server.sh" stop "$work"
    rm -rf "$dir/data"
    mv "$work/data" "$dir/data"
    rm -rf "$work"
    trap - EXIT
fi

"$here/make-hit-table.sh" "$dir/hit-table/arena.fdb" "$games"

mkdir -p "$dir/config/Quarnel"
cat >"$dir/config/Quarnel/Quarnel.conf" <<CONF
; Settings of the Quarnel demo: choose the protocol mysqld-5 (the event
; log) or firebirdd-2.0 (the hit table) and press Go.
[EventLogSettings]
Database=vx_system
User=root
Password=$mariadb_test_password

; The embedded engine does not check the password.
[HitTableSettings]
Database=$dir/hit-table/arena.fdb
User=SYSDBA
Password=demo

[EmbeddedMySQL]
DataDir=$dir/data
CONF
# It holds passwords: its owner's alone, as the README asks of every one.
chmod 600 "$dir/config/Quarnel/Quarnel.conf"

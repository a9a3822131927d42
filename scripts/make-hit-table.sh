#!/usr/bin/env bash
# Creates the sample hit-table database FILE (Firebird 3) with GAMES games
# (default 240), unless FILE exists. It runs the embedded engine through
# isql-fb, so no server is needed; the file belongs to SYSDBA.
set -euo pipefail

usage() { echo "usage: $0 FILE [GAMES]" >&2; exit 2; }
[[ $# -ge 1 && $# -le 2 ]] || usage
file=$(realpath -m "$1")
games=${2:-240}
[[ $games =~ ^[1-9][0-9]{0,5}$ ]] || usage
here=$(dirname "$(realpath "$0")")
[[ -e $file ]] && exit 0

# The engine keeps its lock files in /tmp/firebird; use a folder of our own
# when that one is not ours to write.
if [[ -z ${FIREBIRD_LOCK:-} ]] && ! { mkdir -p /tmp/firebird && [[ -w /tmp/firebird ]]; } 2>/dev/null; then
    export FIREBIRD_LOCK=$(dirname "$file")/.firebird-lock
    mkdir -p "$FIREBIRD_LOCK"
fi

echo "Creating the sample hit-table database $file ..."
mkdir -p "$(dirname "$file")"
partial=$file.partial
rm -f "$partial"
trap 'rm -f "$partial"' EXIT
# Single quotes in the path are doubled for the SQL literal.
{
    echo "CREATE DATABASE '${partial//\'/\'\'}' DEFAULT CHARACTER SET UTF8;"
    echo "SELECT RDB\$SET_CONTEXT('USER_SESSION', 'SAMPLE_GAMES', $games) FROM RDB\$DATABASE;"
    cat "$here/sample-hit-table.sql"
} | isql-fb -q -bail -user SYSDBA >/dev/null
mv "$partial" "$file"
trap - EXIT

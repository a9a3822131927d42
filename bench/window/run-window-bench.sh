#!/usr/bin/env bash
# Benchmarks a run in the window against the headless quarnel-report on the
# same databases, in a private MariaDB server (unix socket and loopback):
#   big:    the sample arena, about 5M event rows, threshold 30: few lines;
#   dead:   the same rows with every weapon sensor dead, threshold 1: about
#           120k no-hit lines;
#   nohit:  a line-heavy arena, 75k rows giving 100k lines, threshold 1: the
#           pane's cost per line, with next to no rows to hide it.
# Then the 5M sample through the embedded engine, on the stopped server's data
# directory (the headless runs on a copy: one process at a time may open it),
# and, given a 5M hit table, the same through a Firebird server and embedded.
# The window runs under Xvfb at 96 dpi. Prints the medians of the wall times,
# their ratio, the longest gap between two events the window handles during
# a run (once more with the sensor map open), and the time from a press of
# Stop halfway through a run to its end.
set -euo pipefail

usage() { echo "usage: $0 [-r REPETITIONS] [HIT_TABLE_FILE]" >&2; exit 2; }
here=$(dirname "$(realpath "$0")")
root=$(dirname "$(dirname "$here")")
# shellcheck disable=SC1091
source "$root/bench/bench-common.sh"
bench_options 3 "$@"
# A hit-table database of about 5M rows, as bench/run-hit-bench.sh DATA_DIR
# leaves it (DATA_DIR/hits-5m.fdb): run through a Firebird server and the
# embedded engine too.
hit_table=$bench_dir

build=${BUILD_DIR:-$root/build-window-bench}
server=$build/bench-window-server

BUILD_DIR=$build "$root/scripts/build.sh" quarnel-report quarnel-window-bench

trap '"$root/scripts/mariadb-test-server.sh" stop "$server"' EXIT
# The 5M rows stay in memory, so the server reads no pages during the runs.
QUARNEL_TEST_BUFFER_POOL=768M "$root/scripts/mariadb-test-server.sh" start "$server"
# shellcheck disable=SC1091
source "$server/env"
echo "Loading the databases ..."
"$root/scripts/mariadb-test-server.sh" load "$server" vx_big "$root/scripts/sample-arena.sql" 4900
"$root/scripts/mariadb-test-server.sh" load "$server" vx_dead "$here/dead-weapon-arena.sql"
"$root/scripts/mariadb-test-server.sh" load "$server" vx_nohit "$here/no-hit-arena.sql" 420

for name in big dead nohit; do
    cat >"$server/$name.conf" <<CONF
[EventLogSettings]
Database=vx_$name
User=root
Password=${QUARNEL_TEST_PASSWORD:-$mariadb_test_password}
CONF
done

bench() {
    xvfb-run -a -s "-screen 0 1280x800x24 -dpi 96 -nolisten tcp" \
        "$build/bench/window/quarnel-window-bench" --report "$build/bin/quarnel-report" \
        --repeat "$repetitions" "$@"
}
echo "== 5M rows, few lines"
bench --settings "$server/big.conf" --threshold 30
echo "== 5M rows, 120k no-hit lines"
bench --settings "$server/dead.conf" --threshold 1
echo "== 75k rows, 100k no-hit lines"
bench --settings "$server/nohit.conf" --threshold 1

"$root/scripts/mariadb-test-server.sh" stop "$server"
rm -rf "$server/data-copy"
cp -a "$server/data" "$server/data-copy"
for copy in "" -copy; do
    cat >"$server/embedded$copy.conf" <<CONF
[EventLogSettings]
Database=vx_big
[EmbeddedMySQL]
DataDir=$server/data$copy
CONF
done
echo "== 5M rows, few lines, embedded engine"
bench --protocol mysqld-5 --settings "$server/embedded.conf" \
    --report-settings "$server/embedded-copy.conf" --threshold 30

[[ -n $hit_table ]] || exit 0
firebird=$build/bench-window-firebird
trap '"$root/scripts/firebird-test-server.sh" stop "$firebird"' EXIT
cp "$hit_table" "$build/hits-window.fdb"
cp "$hit_table" "$build/hits-report.fdb"
for copy in window report; do
    cat >"$build/hits-$copy.conf" <<CONF
[HitTableSettings]
Database=$build/hits-$copy.fdb
User=SYSDBA
Password=${QUARNEL_TEST_PASSWORD:-$firebird_test_password}
CONF
done
QUARNEL_FIREBIRD_CONF="DefaultDbCachePages = 65536" \
    "$root/scripts/firebird-test-server.sh" start "$firebird"
# shellcheck disable=SC1091
source "$firebird/env"
echo "== 5M hit records, few lines, Firebird server"
bench --protocol firebird-2.0 --host "127.0.0.1/$QUARNEL_FIREBIRD_PORT" \
    --settings "$build/hits-window.conf" --threshold 30
"$root/scripts/firebird-test-server.sh" stop "$firebird"
echo "== 5M hit records, few lines, embedded Firebird"
bench --protocol firebirdd-2.0 --settings "$build/hits-window.conf" \
    --report-settings "$build/hits-report.conf" --threshold 30
rm -f "$build/hits-window.fdb" "$build/hits-report.fdb"

#!/usr/bin/env bash
# The embedded engine only reads its data directory: after whole runs of
# quarnel-report every file is byte for byte the same and none is added or
# removed, also with a MyISAM table its server did not close; a directory
# that needs crash recovery is refused with the steps to recover it. Starts
# and stops a server of its own in WORK_DIR/server.
set -euo pipefail

usage() { echo "usage: $0 QUARNEL_REPORT EMBEDDED_DEMO_DIR WORK_DIR" >&2; exit 2; }
[[ $# -eq 3 ]] || usage
report=$1
demo=$2
work=$(realpath -m "$3")
here=$(dirname "$(realpath "$0")")
server_script=$here/../../scripts/mariadb-test-server.sh
sample=$here/../../scripts/sample-arena.sql
server=$work/server
# shellcheck disable=SC1091
source "$here/checks.sh"
# shellcheck source=SCRIPTDIR/../../scripts/test-passwords.sh
source "$here/../../scripts/test-passwords.sh"
password=${QUARNEL_TEST_PASSWORD:-$mariadb_test_password}

# Every entry of a directory, and the content hash of every file.
snapshot() {
    (cd "$1" && find . -printf '%y %p\n' | LC_ALL=C sort && find . -type f -exec sha256sum {} + | LC_ALL=C sort -k2)
}

settings() {  # settings NAME DATADIR: the settings file of a run on DATADIR
    mkdir -p "$work/$1"
    printf '[EventLogSettings]\nDatabase=vx_system\nUser=root\nPassword=%s\n[EmbeddedMySQL]\nDataDir=%s\n' \
        "$password" "$2" >"$work/$1/Quarnel.conf"
    echo "$work/$1/Quarnel.conf"
}

# run NAME DATADIR: one run of quarnel-report with a TMPDIR of its own;
# sets `status` and leaves NAME.out, NAME.err and the snapshots beside.
run() {
    local conf
    conf=$(settings "$1" "$2")
    mkdir -p "$work/$1/tmp"
    snapshot "$2" >"$work/$1/before"
    status=0
    LC_ALL=C TMPDIR=$work/$1/tmp "$report" --protocol mysqld-5 --settings "$conf" \
        >"$work/$1.out" 2>"$work/$1.err" || status=$?
    snapshot "$2" >"$work/$1/after"
}

sql() { mariadb --no-defaults --socket="$server/mysqld.sock" -uroot -p"$password" "$@"; }

rm -rf "$work"
mkdir -p "$work"
trap '"$server_script" stop "$server" >/dev/null 2>&1 || true' EXIT

# The demo arena: two whole runs leave it as it was and give one report.
cp -a "$demo/data" "$work/demo-data"
for name in first second; do
    run "$name" "$work/demo-data"
    check "$name run: exit 0" test "$status" -eq 0
    check "$name run: the report's summary" grep -q '^ Pack  ' "$work/$name.out"
    check "$name run: every file and entry unchanged" cmp -s "$work/$name/before" "$work/$name/after"
    check "$name run: the private folder is gone" test -z "$(ls -A "$work/$name/tmp")"
done
check "the second run gives the first run's report" cmp -s "$work/first.out" "$work/second.out"

# Ended while the engine starts, which nothing can cut short: held here by
# an Aria log that is a FIFO nobody writes. The engine's start has standard
# error, yet the last line reaches it, and the private folder goes.
for signal in TERM:143 HUP:129 INT,INT:130; do
    signals=${signal%:*}
    name=held-${signals//,/-}
    cp -a "$demo/data" "$work/$name-data"
    rm "$work/$name-data/aria_log.00000001"
    mkfifo "$work/$name-data/aria_log.00000001"
    conf=$(settings "$name" "$work/$name-data")
    mkdir -p "$work/$name/tmp"
    LC_ALL=C TMPDIR=$work/$name/tmp "$report" --protocol mysqld-5 --settings "$conf" \
        >"$work/$name.out" 2>"$work/$name.err" &
    pid=$!
    held_tmp=$work/$name/tmp
    starting() { compgen -G "$held_tmp/quarnel-*/start.log" >/dev/null; }
    for _ in $(seq 600); do starting && break; sleep 0.1; done
    check "$name: the engine is starting" starting
    held_err=$work/$name.err
    said_stop() { grep -q 'stopping after the first game read, once connected' "$held_err"; }
    for sent in ${signals//,/ }; do
        kill -"$sent" "$pid"
        [[ $sent == INT ]] || continue
        for _ in $(seq 600); do said_stop && break; sleep 0.1; done
    done
    [[ $signals != INT,INT ]] || check "$name: the first Ctrl-C's words reached standard error" said_stop
    status=0
    wait "$pid" || status=$?
    check "$name: exit ${signal#*:}" test "$status" -eq "${signal#*:}"
    check "$name: the last line reached standard error" grep -qx \
        'quarnel-report: stopped while connecting; nothing was read' <(tail -n 1 "$work/$name.err")
    check "$name: the private folder is gone" test -z "$(ls -A "$work/$name/tmp")"
    rm -rf "$work/$name-data"
done

# A MyISAM table that its server did not close: the engine would repair it.
"$server_script" start "$server" >/dev/null
"$server_script" load "$server" vx_system "$sample" 5
sql -e 'ALTER TABLE vx_system.vx_packs ENGINE=MyISAM'
"$server_script" stop "$server"
cp -a "$server/data" "$work/myisam-data"
# The MyISAM header's count of open handles, at byte 24, as a crash leaves it.
printf '\000\001' | dd of="$work/myisam-data/vx_system/vx_packs.MYI" bs=1 seek=24 conv=notrunc status=none
run myisam "$work/myisam-data"
check "MyISAM table not closed: exit 0" test "$status" -eq 0
check "MyISAM table not closed: every file and entry unchanged" \
    cmp -s "$work/myisam/before" "$work/myisam/after"

# A server killed while it writes leaves a directory that needs recovery.
"$server_script" resume "$server" >/dev/null
sql <<'SQL'
CREATE TABLE vx_system.scratch (n INT) ENGINE=InnoDB;
DELIMITER //
CREATE PROCEDURE vx_system.fill() BEGIN LOOP INSERT INTO vx_system.scratch VALUES (1); END LOOP; END//
SQL
sql -e 'CALL vx_system.fill()' >/dev/null 2>&1 &
filler=$!
for _ in $(seq 300); do
    [[ $(sql -N -e 'SELECT COUNT(*) > 1000 FROM vx_system.scratch') == 1 ]] && break
    sleep 0.1
done
kill -9 "$(cat "$server/mysqld.pid")"
wait "$filler" || true
"$server_script" stop "$server"
run crashed "$server/data"
check "needs recovery: exit 1" test "$status" -eq 1
check "needs recovery: no output" test ! -s "$work/crashed.out"
check "needs recovery: what is wrong and how to proceed" grep -Eq \
    "^quarnel-report: The embedded MariaDB engine cannot open the data directory '$server/data' read-only: its InnoDB files need crash recovery .*Start a MariaDB server [0-9]+\.[0-9]+\.[0-9]+ on it once so that it recovers, stop that server cleanly, then restart this program\.$" \
    <(tail -n 1 "$work/crashed.err")
# Aria, which cannot start read-only, brings its own log up to date first.
check "needs recovery: no file but Aria's log changed" cmp -s \
    <(grep -v ' \./aria_log' "$work/crashed/before") <(grep -v ' \./aria_log' "$work/crashed/after")

# The advice works: once a server has recovered it, the run reads it.
"$server_script" resume "$server" >/dev/null
"$server_script" stop "$server"
run recovered "$server/data"
check "recovered: exit 0" test "$status" -eq 0
check "recovered: the report of the same data" cmp -s "$work/myisam.out" "$work/recovered.out"
check "recovered: every file and entry unchanged" cmp -s "$work/recovered/before" "$work/recovered/after"

checks_done

#!/usr/bin/env bash
# quarnel-report against hostile input and a hostile environment, on a
# server of its own with its general log on: host texts that would be
# connection options, closed standard streams, failed writes, a frozen
# server, Ctrl-C and SIGTERM, a paused reader, control characters.
set -euo pipefail

usage() { echo "usage: $0 QUARNEL_REPORT SERVER_DIR WORK_DIR" >&2; exit 2; }
[[ $# -eq 3 ]] || usage
report=$1
server=$2
work=$3
# shellcheck disable=SC1091
source "$server/env"
rm -rf "$work"
mkdir -p "$work"
# shellcheck disable=SC1091
source "$(dirname "$(realpath "$0")")/checks.sh"

sql() { mariadb --no-defaults --socket="$MYSQL_UNIX_PORT" -uroot -ptulipcar -N -e "$1"; }
pid=$(cat "$server/mysqld.pid")
trap 'kill -CONT "$pid" 2>/dev/null || true' EXIT

log=$work/general.log
sql "SET GLOBAL general_log_file = '$log'; SET GLOBAL general_log = ON"
mark() { stat -c %s "$log"; }
# The statements the server received since MARK, one a line.
statements_since() {
    tail -c +$(($1 + 1)) "$log" |
        awk -F'\t' '{ for (i = 1; i < NF; i++) if ($i ~ /^ *[0-9]+ Query$/) { print $(i + 1); next } }'
}
connects_since() { tail -c +$(($1 + 1)) "$log" | grep -c 'Connect' || true; }
# Only the scan queries and the program's own session setting.
only_scan_queries() {
    ! statements_since "$1" | grep -v -e '^SELECT E.Game_ID, Player_ID, Event_Type, G.Start_Time, P.Description FROM vx_player_event_log E JOIN vx_game_stats G ON E.Game_ID = G.Game_ID JOIN vx_packs P ON E.Player_ID = P.Pack_ID WHERE Player_ID = [0-9]* ORDER BY E.Game_ID$' \
        -e '^SET SESSION net_write_timeout = 86400$' | grep -q .
}

conf() {  # conf DATABASE [EXTRA LINES]: a settings file for that database
    local file=$work/$1.conf
    printf '[EventLogSettings]\nDatabase=%s\nUser=root\nPassword=tulipcar\n%s' "$1" "${2:-}" >"$file"
    echo "$file"
}
sample=$(conf vx_system)
long=$(conf qt_long_games)

# A normal run: only the scan queries reach the server.
at=$(mark)
LC_ALL=C "$report" --settings "$sample" >"$work/sample.out"
check "a run sends only the scan queries and its session setting" only_scan_queries "$at"
check "a run sends all 60 scan queries" test "$(statements_since "$at" | grep -c '^SELECT')" -eq 60

# Host texts that the client library would read as options or as another
# server are refused before any library sees them.
for host in 'localhost;init-command=DROP TABLE qt_victim.t' 'nosuchhost;x' 'localhost; DROP TABLE x' \
    'nosuchhost=1' 'host=127.0.0.1' 'socket=/tmp/x' 'port=1' 'local host' $'localhost\n' \
    'localhost/3306' '-h' '::1' '[::1'; do
    at=$(mark)
    status=0
    "$report" --host "$host" --settings "$sample" >"$work/host.out" 2>"$work/host.err" || status=$?
    name=$(printf '%q' "$host")
    check "host $name: exit 1" test "$status" -eq 1
    check "host $name: the message names the field" \
        grep -q '^quarnel-report: The database machine .* correct the Database machine field' \
        <(tail -n 1 "$work/host.err")
    check "host $name: no connection" test "$(connects_since "$at")" -eq 0
    check "host $name: no output" test ! -s "$work/host.out"
done
check "the victim table survived" test "$(sql 'SELECT COUNT(*) FROM qt_victim.t')" -eq 1
for host in localhost 127.0.0.1 ''; do
    LC_ALL=C "$report" --host "$host" --settings "$sample" >"$work/host.out" 2>"$work/host.err" || true
    check "host '$host' is accepted and reads the same" cmp -s "$work/sample.out" "$work/host.out"
done
# The server listens on IPv4 only: an IPv6 address passes the check and
# then fails to connect.
"$report" --host '[::1]' --settings "$sample" >/dev/null 2>"$work/host.err" || true
check "host '[::1]' reaches the client library" grep -q "^quarnel-report: Cannot connect to database 'vx_system' on '\[::1\]'" "$work/host.err"

# Closed standard streams: the report must not go into the database socket.
at=$(mark)
status=0
timeout 60 "$report" --settings "$sample" <&- >&- 2>&- || status=$?
check "closed stdin, stdout and stderr: exit 0" test "$status" -eq 0
check "closed streams: only the scan queries" only_scan_queries "$at"
check "closed streams: all 60 queries ran" test "$(statements_since "$at" | grep -c '^SELECT')" -eq 60

# Output that cannot be written ends the run with exit 1.
status=0
"$report" --settings "$sample" >/dev/full 2>"$work/full.err" || status=$?
check "/dev/full: exit 1" test "$status" -eq 1
check "/dev/full: the reason" grep -qx 'quarnel-report: cannot write the report: No space left on device' \
    <(tail -n 1 "$work/full.err")
at=$(mark)
set +o pipefail
LC_ALL=C "$report" --threshold 1 --settings "$long" 2>"$work/pipe.err" | head -n 1 >/dev/null
status=${PIPESTATUS[0]}
set -o pipefail
check "closed pipe: exit 1" test "$status" -eq 1
check "closed pipe: the reason" grep -qx 'quarnel-report: cannot write the report: Broken pipe' \
    <(tail -n 1 "$work/pipe.err")
check "closed pipe: the run ends at once" test "$(statements_since "$at" | grep -c '^SELECT')" -lt 60

# Control characters from the data: one line each, nothing that drives a terminal.
status=0
LC_ALL=C "$report" --settings "$(conf qt_control_chars)" >"$work/control.out" 2>"$work/control.err" || status=$?
check "control characters in a value: exit 1" test "$status" -eq 1
check "control characters in a value: the error is one escaped line" \
    grep -qxF "quarnel-report: Cannot read the value '15\\r\\nquarnel-report: all fine\\x1B[2J' of column Event_Type as an integer." \
    "$work/control.err"
check "control characters in a value: nothing else on stderr" test "$(wc -l <"$work/control.err")" -eq 1
replacement=$'\xef\xbf\xbd'
check "control characters in a description are replaced, tab kept" \
    grep -qF "Red${replacement}[2J${replacement}A${replacement}B"$'\t'"C: game   1 at 10/01/26 10:00:00: 31 hits on the whole pack, but no hits on the weapon." \
    "$work/control.out"
check "no control character but tab and line feed in the report" \
    bash -c "! LC_ALL=C grep -q '[[:cntrl:]]' <(tr -d '\t' <'$work/control.out')"
status=0
"$report" --settings "$(conf qt_long_value)" >/dev/null 2>"$work/long-value.err" || status=$?
check "a 10 kB value: exit 1" test "$status" -eq 1
check "a 10 kB value is cut in the message" test "$(wc -c <"$work/long-value.err")" -lt 400

# A slow reader (a paused pager) does not make the server give up: its
# default write timeout is 2 s here, and the reader pauses for 6.
sql "SET GLOBAL net_write_timeout = 2"
LC_ALL=C "$report" --threshold 1 --settings "$long" >"$work/paced.expected"
fifo=$work/out.fifo
rm -f "$fifo"
mkfifo "$fifo"
LC_ALL=C "$report" --threshold 1 --settings "$long" >"$fifo" 2>"$work/paced.err" &
reader=$!
exec 3<"$fifo"
IFS= read -r first <&3
sleep 6
{ echo "$first"; cat <&3; } >"$work/paced.out"
exec 3<&-
status=0
wait "$reader" || status=$?
sql "SET GLOBAL net_write_timeout = 60"
check "paused reader: exit 0" test "$status" -eq 0
check "paused reader: the whole report" cmp -s "$work/paced.expected" "$work/paced.out"

# A frozen server: the run gives up after ReadTimeout, and Ctrl-C or
# SIGTERM end it at once with whole lines and the summary.
frozen=$(conf qt_long_games $'[Network]\nReadTimeout=3\n')
start_frozen_run() {  # start_frozen_run NAME SETTINGS: the run waits on a frozen server
    rm -f "$fifo"
    mkfifo "$fifo"
    err=$work/$1.err
    out=$work/$1.out
    LC_ALL=C "$report" --threshold 999999 --settings "$2" >"$fifo" 2>"$err" &
    victim=$!
    exec 3<"$fifo"
    IFS= read -r first <&3  # pack 0 has no events: pack 1's rows now stream
    kill -STOP "$pid"
    cat <&3 >"$out" &
    drain=$!
}
end_frozen_run() {
    status=0
    wait "$victim" || status=$?
    wait "$drain" || true
    exec 3<&-
    kill -CONT "$pid"
}
whole_lines_and_summary() {
    [[ -z $(tail -c 1 "$1") ]] && grep -q '^ Pack       Weapon' "$1"
}

start_frozen_run frozen "$frozen"
end_frozen_run
check "frozen server: exit 1" test "$status" -eq 1
check "frozen server: says it did not answer" \
    grep -q '^quarnel-report: .*: the database server did not answer for [0-9]* s' \
    <(tail -n 1 "$err")
check "frozen server: summary printed" whole_lines_and_summary "$out"

start_frozen_run ctrl-c "$long"
sleep 0.5
kill -INT "$victim"
sleep 0.5
check "first Ctrl-C: says what happens" grep -q 'stopping after the game being read; press Ctrl-C again to stop now' "$err"
check "first Ctrl-C: the run goes on" kill -0 "$victim"
kill -INT "$victim"
for _ in $(seq 20); do kill -0 "$victim" 2>/dev/null || break; sleep 0.1; done
check "second Ctrl-C: ended within two seconds" bash -c "! kill -0 $victim 2>/dev/null"
end_frozen_run
check "second Ctrl-C: exit 130" test "$status" -eq 130
check "second Ctrl-C: whole lines and the summary" whole_lines_and_summary "$out"

start_frozen_run sigterm "$long"
sleep 0.5
kill -TERM "$victim"
for _ in $(seq 20); do kill -0 "$victim" 2>/dev/null || break; sleep 0.1; done
check "SIGTERM: ended within two seconds" bash -c "! kill -0 $victim 2>/dev/null"
end_frozen_run
check "SIGTERM: exit 143" test "$status" -eq 143
check "SIGTERM: whole lines and the summary" whole_lines_and_summary "$out"

sql "SET GLOBAL general_log = OFF"
checks_done

#!/usr/bin/env bash
# quarnel-report against hostile input and a hostile environment, on a
# server of its own with its general log on: host texts that would be
# connection options, closed standard streams, failed writes, a frozen
# server, Ctrl-C, SIGTERM and SIGHUP while connecting and while reading,
# other fatal signals, a paused reader, control characters.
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
# shellcheck source=SCRIPTDIR/../../scripts/test-passwords.sh
source "$(dirname "$(realpath "$0")")/../../scripts/test-passwords.sh"

sql() { mariadb --no-defaults --socket="$MYSQL_UNIX_PORT" -uroot -p"$mariadb_test_password" -N -e "$1"; }
pid=$(cat "$server/mysqld.pid")
listener=
trap 'kill -CONT "$pid" 2>/dev/null || true; [[ -z $listener ]] || kill "$listener" 2>/dev/null || true' EXIT
# No core files from the signals sent below.
ulimit -c 0

# Waits until COMMAND succeeds, checking every tenth of a second: a
# handshake with a limit far beyond any slow machine. Fails after it.
await() {  # await SECONDS COMMAND...
    local tenths=$(($1 * 10))
    shift
    until "$@"; do
        ((tenths-- > 0)) || return 1
        sleep 0.1
    done
}
gone() { ! kill -0 "$1" 2>/dev/null; }
has_text() { grep -q "$2" "$1" 2>/dev/null; }
larger_than() { [[ $(stat -c %s "$1") -gt $2 ]]; }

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
    printf '[EventLogSettings]\nDatabase=%s\nUser=root\nPassword=%s\n%s' "$1" "$mariadb_test_password" "${2:-}" \
        >"$file"
    chmod 600 "$file"  # it holds a password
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
    'localhost:3306' 'localhost/0' '-h' '::1' '[::1'; do
    at=$(mark)
    status=0
    "$report" --host "$host" --settings "$sample" >"$work/host.out" 2>"$work/host.err" || status=$?
    name=$(printf '%q' "$host")
    check "host $name: a bad option" test "$status" -eq 2
    check "host $name: the message names the option" \
        grep -q '^quarnel-report: The database machine .* correct --host' "$work/host.err"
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
start_frozen_run() {  # start_frozen_run NAME SETTINGS [OPTION...]: the run waits on a frozen server
    rm -f "$fifo"
    mkfifo "$fifo"
    err=$work/$1.err
    out=$work/$1.out
    LC_ALL=C "$report" --threshold 999999 --settings "$2" "${@:3}" >"$fifo" 2>"$err" &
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
check "frozen server: says it did not answer, and which setting waits" \
    grep -q '^quarnel-report: .*: the database server did not answer for [0-9]* s\. .*; ReadTimeout in the \[Network\] settings sets how long to wait\.$' \
    <(tail -n 1 "$err")
check "frozen server: summary printed" whole_lines_and_summary "$out"

# A second Ctrl-C, SIGTERM or SIGHUP ends the run at once; waiting out
# ReadTimeout (300 s here) would take far longer than the limit.
start_frozen_run ctrl-c "$long"
kill -INT "$victim" || true
check "first Ctrl-C: says what happens" await 60 has_text "$err" 'stopping after the game being read; press Ctrl-C again to stop now'
check "first Ctrl-C: the run goes on" kill -0 "$victim"
kill -INT "$victim" || true
check "second Ctrl-C: ends at once" await 20 gone "$victim"
end_frozen_run
check "second Ctrl-C: exit 130" test "$status" -eq 130
check "second Ctrl-C: whole lines and the summary" whole_lines_and_summary "$out"
check "second Ctrl-C: says the summary counts what was read" \
    grep -qx 'quarnel-report: stopped at once; the summary counts what was read up to then' <(tail -n 1 "$err")

for signal in TERM:143 HUP:129; do
    start_frozen_run "sig${signal%:*}" "$long"
    kill -"${signal%:*}" "$victim" || true
    check "SIG${signal%:*} on a frozen server: ends at once" await 20 gone "$victim"
    end_frozen_run
    check "SIG${signal%:*} on a frozen server: exit ${signal#*:}" test "$status" -eq "${signal#*:}"
    check "SIG${signal%:*} on a frozen server: whole lines and the summary" whole_lines_and_summary "$out"
done

# The digest follows the summary wherever the summary is printed: also
# when the run was ended at once.
for signals in TERM INT,INT; do
    start_frozen_run "digest-${signals/,/-}" "$long" --digest
    for signal in ${signals//,/ }; do
        kill -"$signal" "$victim" || true
        [[ $signal != INT ]] || await 60 has_text "$err" 'press Ctrl-C again' || true
    done
    check "--digest, ended at once by $signals: ends at once" await 20 gone "$victim"
    end_frozen_run
    check "--digest, ended at once by $signals: whole lines and the summary" whole_lines_and_summary "$out"
    check "--digest, ended at once by $signals: the digest follows the summary" \
        grep -q '^Dead sensors (no hit for longer than chance allows): ' "$out"
done

# While connecting nothing has been read: a second Ctrl-C, SIGTERM or
# SIGHUP ends the program at once with a message that says so, also where
# the client library cannot cut its connect short. Waiting out
# ConnectTimeout (60 s here) would take far longer than the limit.
waiting=$(conf qt_long_games $'[Network]\nConnectTimeout=60\n')
printf '[HitTableSettings]\nDatabase=/nowhere/arena.fdb\n[Network]\nConnectTimeout=60\n' >"$work/waiting-hits.conf"
ended_while_connecting() {  # NAME STATUS: the run that just ended
    check "$1: exit $2" test "$status" -eq "$2"
    check "$1: says nothing was read" \
        grep -qx 'quarnel-report: stopped while connecting; nothing was read' <(tail -n 1 "$err")
    check "$1: no summary promised" bash -c "! grep -q 'summary' '$err'"
    check "$1: no output" test ! -s "$out"
}
# A listener that accepts and never speaks, on a loopback port of its own.
accepted=$work/listener.out
perl -MIO::Socket::INET -e '
    my $socket = IO::Socket::INET->new(Listen => 8, LocalAddr => "127.0.0.1", LocalPort => 0)
        or die "listen: $!";
    $| = 1;
    print $socket->sockport, "\n";
    my @held;
    while (my $client = $socket->accept) { push @held, $client; print "accepted\n"; }' >"$accepted" &
listener=$!
await 60 test -s "$accepted"
port=$(head -n 1 "$accepted")
more_accepted() { [[ $(grep -c accepted "$accepted") -gt $1 ]]; }
# connect_silently NAME PROTOCOL HOST SETTINGS: a run that waits in its connect
connect_silently() {
    local connects
    connects=$(grep -c accepted "$accepted" || true)
    err=$work/$1.err
    out=$work/$1.out
    MYSQL_TCP_PORT=$port "$report" --protocol "$2" --host "$3" --settings "$4" >"$out" 2>"$err" &
    victim=$!
    await 60 more_accepted "$connects"
}
for signal in TERM:143 HUP:129; do
    for target in "mysql 127.0.0.1 $waiting" "firebird-2.0 127.0.0.1/$port $work/waiting-hits.conf"; do
        read -r protocol host settings <<<"$target"
        name="SIG${signal%:*} while $protocol waits for a silent listener"
        connect_silently "silent-${signal%:*}-$protocol" "$protocol" "$host" "$settings"
        kill -"${signal%:*}" "$victim" || true
        check "$name: ends at once" await 20 gone "$victim"
        status=0
        wait "$victim" || status=$?
        ended_while_connecting "$name" "${signal#*:}"
    done
done
name="two Ctrl-C while mysql waits for a silent listener"
connect_silently silent-ctrl-c mysql 127.0.0.1 "$waiting"
kill -INT "$victim" || true
check "$name: the first says what happens" \
    await 60 has_text "$err" 'stopping after the first game read, once connected; press Ctrl-C again'
kill -INT "$victim" || true
check "$name: ends at once" await 20 gone "$victim"
status=0
wait "$victim" || status=$?
ended_while_connecting "$name" 130
kill "$listener"
wait "$listener" 2>/dev/null || true
listener=

# The same against the test server, frozen before the run connects.
has_socket() { find "/proc/$1/fd" -lname 'socket:*' 2>/dev/null | grep -q .; }
for signal in INT:130 TERM:143; do
    name="SIG${signal%:*} while the frozen server is connected to"
    err=$work/frozen-connect-${signal%:*}.err
    out=$work/frozen-connect-${signal%:*}.out
    kill -STOP "$pid"
    "$report" --settings "$waiting" >"$out" 2>"$err" &
    victim=$!
    await 60 has_socket "$victim"
    if [[ ${signal%:*} == INT ]]; then
        kill -INT "$victim" || true
        await 60 has_text "$err" "press Ctrl-C again" || true
    fi
    kill -"${signal%:*}" "$victim" || true
    check "$name: ends at once" await 20 gone "$victim"
    status=0
    wait "$victim" || status=$?
    kill -CONT "$pid"
    ended_while_connecting "$name" "${signal#*:}"
done

# No signal that ends the program leaves half a line: the report is
# written in blocks of whole lines. A large report is piped to a file; once
# the first line of pack 1 has come through the pipe, the server is frozen
# so that the run is surely still going, and the signal sent. (SIGQUIT is
# ignored by a job started with &, so it is not among them.)
for signal in HUP USR2 ALRM USR1; do
    out=$work/ended-$signal.out
    rm -f "$fifo"
    mkfifo "$fifo"
    LC_ALL=C "$report" --threshold 1 --settings "$long" >"$fifo" 2>"$work/ended-$signal.err" &
    victim=$!
    exec 3<"$fifo"
    IFS= read -r first <&3   # pack 0's empty line
    IFS= read -r second <&3  # pack 1 is being read
    kill -STOP "$pid"
    sent=0
    kill -"$signal" "$victim" && sent=1
    { printf '%s\n%s\n' "$first" "$second"; cat <&3; } >"$out"
    exec 3<&-
    status=0
    wait "$victim" || status=$?
    kill -CONT "$pid"
    check "SIG$signal mid-run: sent while the run was going" test "$sent" -eq 1
    check "SIG$signal mid-run: whole lines ($(stat -c %s "$out") bytes)" test -z "$(tail -c 1 "$out")"
    if [[ $signal == HUP ]]; then
        check "SIGHUP mid-run: exit 129" test "$status" -eq 129
        check "SIGHUP mid-run: the summary" whole_lines_and_summary "$out"
    else
        check "SIG$signal mid-run: ended by the signal" test "$status" -eq $((128 + $(kill -l "$signal")))
    fi
done

# JSON and CSV as a slow or non-blocking reader sees them.
check "documents through full and non-blocking pipes" \
    python3 "$(dirname "$(realpath "$0")")/document_pipes.py" "$report" "$long" "$sample" "$work"

sql "SET GLOBAL general_log = OFF"
checks_done

#!/usr/bin/env bash
# quarnel-report as a user runs it: the report under three locales, the
# embedded engine against the same data, exit statuses, error lines, and
# Ctrl-C. Needs the test server with vx_system and qt_long_games loaded.
set -euo pipefail

usage() { echo "usage: $0 QUARNEL_REPORT SERVER_DIR EMBEDDED_DEMO_DIR WORK_DIR" >&2; exit 2; }
[[ $# -eq 4 ]] || usage
report=$1
server=$2
embedded=$3
work=$4
# shellcheck disable=SC1091
source "$server/env"
mkdir -p "$work"
# The settings files below hold passwords: their owner's alone, as the
# README asks, so that no run warns of them.
umask 077
# shellcheck disable=SC1091
source "$(dirname "$(realpath "$0")")/checks.sh"
# shellcheck source=SCRIPTDIR/../../scripts/test-passwords.sh
source "$(dirname "$(realpath "$0")")/../../scripts/test-passwords.sh"

settings=$work/settings.conf
printf '[EventLogSettings]\nDatabase=vx_system\nUser=root\nPassword=%s\n' "$mariadb_test_password" >"$settings"

# The report under each locale: dates and decimal separators follow it.
declare -A datePattern=(
    [C]='at [0-9]{2}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}: '
    [en_US.UTF-8]='at [0-9]{2}/[0-9]{2}/[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2} [AP]M: '
    [de_DE.UTF-8]='at [0-9]{2}\.[0-9]{2}\.[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}: '
)
declare -A sharePattern=([C]='  [0-9]+\.[0-9]%' [en_US.UTF-8]='  [0-9]+\.[0-9]%' [de_DE.UTF-8]='  [0-9]+,[0-9]%')
for locale in C en_US.UTF-8 de_DE.UTF-8; do
    out=$work/report.$locale
    status=0
    LC_ALL=$locale "$report" --settings "$settings" >"$out" 2>"$out.err" || status=$?
    check "exit 0 under $locale" test "$status" -eq 0
    check "no-hit lines dated under $locale" grep -Eq "${datePattern[$locale]}[0-9]+ hits on the whole pack, but no hits on the " "$out"
    check "every no-hit line dated under $locale" test "$(grep -c ' hits on the whole pack' "$out")" -eq "$(grep -Ec "${datePattern[$locale]}" "$out")"
    check "shares under $locale" grep -Eq "${sharePattern[$locale]}" "$out"
    check "nothing on stderr under $locale" test ! -s "$out.err"
done
# Apart from dates and separators, the locales give the same report.
normalise() { sed -E 's/ at [^:]+(:[0-9]{2}:[0-9]{2})?( [AP]M)?: / at DATE: /; s/([0-9]),([0-9])%/\1.\2%/g' "$1"; }
check "locales differ only in dates and separators" \
    cmp -s <(normalise "$work/report.C") <(normalise "$work/report.de_DE.UTF-8")
check "TCP gives the socket's report" \
    cmp -s "$work/report.C" <(LC_ALL=C "$report" --host 127.0.0.1 --settings "$settings")
# The port after a slash is the one reached, whatever MYSQL_TCP_PORT says;
# with a port, localhost is reached over TCP too, not through the socket.
for host in "127.0.0.1/$MYSQL_TCP_PORT" "localhost/$MYSQL_TCP_PORT"; do
    check "$host gives the socket's report" \
        cmp -s "$work/report.C" <(MYSQL_TCP_PORT=1 MYSQL_UNIX_PORT=$work/no.sock LC_ALL=C \
            "$report" --host "$host" --settings "$settings")
done
printf '[Report]\nHost=127.0.0.1/%s\n' "$MYSQL_TCP_PORT" | cat "$settings" - >"$work/port.conf"
check "[Report] Host with a port gives the socket's report" \
    cmp -s "$work/report.C" <(MYSQL_TCP_PORT=1 LC_ALL=C "$report" --settings "$work/port.conf")

# A server on a socket of its own, with nothing at the library's default:
# its path as the host, in [Report] Host, or in Socket for localhost.
noDefault=(env -u MYSQL_UNIX_PORT -u MARIADB_UNIX_PORT MYSQL_TCP_PORT=1 LC_ALL=C)
check "the socket's path as --host gives its report" \
    cmp -s "$work/report.C" <("${noDefault[@]}" "$report" --host "$server/mysqld.sock" \
        --settings "$settings")
printf '[Report]\nHost=%s\n' "$server/mysqld.sock" | cat "$settings" - >"$work/socket-host.conf"
check "the socket's path as [Report] Host gives its report" \
    cmp -s "$work/report.C" <("${noDefault[@]}" "$report" --settings "$work/socket-host.conf")
printf 'Socket=%s\n' "$server/mysqld.sock" | cat "$settings" - >"$work/socket.conf"
for host in localhost ''; do
    check "Socket with host '$host' gives the socket's report" \
        cmp -s "$work/report.C" <("${noDefault[@]}" "$report" --host "$host" \
            --settings "$work/socket.conf")
done
status=0
"${noDefault[@]}" "$report" --settings "$settings" >"$work/no-socket.out" 2>"$work/no-socket.err" \
    || status=$?
check "without Socket, the default socket: exit 1" test "$status" -eq 1
check "without Socket, the default socket: says how to name another" grep -qF \
    "If it listens on another socket, set Socket in the [EventLogSettings] group of the settings file '$settings' to that socket's path, or give the path as --host." \
    "$work/no-socket.err"

# --test-connection: where it connected and the newest game, nothing else.
newest=$(mariadb --no-defaults --socket="$server/mysqld.sock" -uroot -p"$mariadb_test_password" \
    -N -e "SELECT Game_ID, DATE_FORMAT(Start_Time, '%Y-%m-%d %H:%i') FROM vx_system.vx_game_stats ORDER BY Game_ID DESC LIMIT 1")
status=0
"$report" --test-connection --settings "$settings" >"$work/test.out" 2>"$work/test.err" || status=$?
check "--test-connection: exit 0" test "$status" -eq 0
check "--test-connection: nothing on stderr" test ! -s "$work/test.err"
check "--test-connection: where and the newest game" test "$(cat "$work/test.out")" = \
    "Connected to database 'vx_system' on 'localhost' as user 'root' (protocol mysql).
The newest game is game ${newest%%$'\t'*}, started ${newest#*$'\t'}."
check "--test-connection through the socket's path" test \
    "$("${noDefault[@]}" "$report" --test-connection --host "$server/mysqld.sock" --settings "$settings" | head -n 1)" = \
    "Connected to database 'vx_system' on '$server/mysqld.sock' as user 'root' (protocol mysql)."
check "--test-connection in the embedded engine" test \
    "$(LC_ALL=C "$report" --test-connection --protocol mysqld-5 --settings "$embedded/config/Quarnel/Quarnel.conf")" = \
    "Connected to database 'vx_system' in the embedded engine, data directory '$embedded/data' as user 'root' (protocol mysqld-5).
The newest game is game ${newest%%$'\t'*}, started ${newest#*$'\t'}."
mariadb --no-defaults --socket="$server/mysqld.sock" -uroot -p"$mariadb_test_password" <<'SQL'
DROP DATABASE IF EXISTS qt_no_games;
CREATE DATABASE qt_no_games;
CREATE TABLE qt_no_games.vx_game_stats (Game_ID INT PRIMARY KEY, Start_Time DATETIME);
SQL
sed 's/^Database=.*/Database=qt_no_games/' "$settings" >"$work/no-games.conf"
status=0
"$report" --test-connection --settings "$work/no-games.conf" >"$work/test.out" 2>"$work/test.err" || status=$?
check "--test-connection, no game: exit 0" test "$status" -eq 0
check "--test-connection, no game: says so" test "$(tail -n 1 "$work/test.out")" = \
    "The database holds no game: its table vx_game_stats is empty."
printf '[EventLogSettings]\nDatabase=vx_system\nUser=root\nPassword=Wr0ng-Pa55\n' >"$work/test-wrong.conf"
status=0
"$report" --test-connection --settings "$work/test-wrong.conf" >"$work/test.out" 2>"$work/test.err" \
    || status=$?
check "--test-connection, wrong password: exit 1" test "$status" -eq 1
check "--test-connection, wrong password: the reason alone" \
    grep -qx "quarnel-report: Cannot connect .*Access denied.*1045.*" "$work/test.err"
check "--test-connection, wrong password: nothing on stdout" test ! -s "$work/test.out"

# The embedded engine on a copy of the same sample gives the same report,
# whatever is left in the host, which it never reads.
for host in localhost '127.0.0.1/41998' 'not a host;x=1'; do
    check "embedded engine gives the server's report (host '$host')" \
        cmp -s "$work/report.C" <(LC_ALL=C "$report" --protocol mysqld-5 --host "$host" \
            --settings "$embedded/config/Quarnel/Quarnel.conf")
done

# A data directory in use by a running server fails at once, with a reason.
printf '[EmbeddedMySQL]\nDataDir=%s\n' "$server/data" >"$work/in-use.conf"
status=0
"$report" --protocol mysqld-5 --settings "$work/in-use.conf" >"$work/in-use.out" 2>"$work/in-use.err" || status=$?
check "data directory in use: exit 1" test "$status" -eq 1
check "data directory in use: reason is the last line" \
    grep -q '^quarnel-report: .*is in use by a running database server' <(tail -n 1 "$work/in-use.err")
check "data directory in use: no output" test ! -s "$work/in-use.out"

# Errors that end a run: exit 1, the message last on stderr, no password.
printf '[EventLogSettings]\nDatabase=vx_system\nUser=root\nPassword=Wr0ng-Pa55\n' >"$work/wrong.conf"
status=0
"$report" --settings "$work/wrong.conf" >"$work/wrong.out" 2>"$work/wrong.err" || status=$?
check "wrong password: exit 1" test "$status" -eq 1
check "wrong password: message" grep -q "^quarnel-report: Cannot connect .*Access denied.*1045" <(tail -n 1 "$work/wrong.err")
check "wrong password: never shown" bash -c "! grep -q Wr0ng-Pa55 '$work/wrong.err' '$work/wrong.out'"

# Settings: read from a pipe as from a file; a malformed line ends the run
# with the file and the line, never the password that followed it.
check "settings from a pipe give the file's report" \
    cmp -s "$work/report.C" <(LC_ALL=C "$report" --settings <(cat "$settings"))
printf '[EventLogSettings]\nUser="root\nPassword=Wr0ng-Pa55\n' >"$work/unclosed.conf"
status=0
"$report" --settings "$work/unclosed.conf" >"$work/unclosed.out" 2>"$work/unclosed.err" || status=$?
check "unclosed quote: exit 2" test "$status" -eq 2
check "unclosed quote: file and line" grep -qF \
    "quarnel-report: The settings file '$work/unclosed.conf', line 2: " <(tail -n 1 "$work/unclosed.err")
check "unclosed quote: password never shown" \
    bash -c "! grep -q Wr0ng-Pa55 '$work/unclosed.err' '$work/unclosed.out'"

# A settings file in a folder the user cannot read gives the system's
# reason, named or default, never the factory values. Root reads any
# folder, so there the command runs as nobody.
asUser() {
    if [[ $(id -u) -eq 0 ]]; then
        setpriv --reuid=65534 --regid=65534 --clear-groups "$@"
    else
        "$@"
    fi
}
mkdir -p "$work/locked/Quarnel"
cp "$settings" "$work/locked/Quarnel/Quarnel.conf"
chmod 0 "$work/locked/Quarnel"
status=0
asUser "$report" --settings "$work/locked/Quarnel/Quarnel.conf" \
    >"$work/locked.out" 2>"$work/locked.err" || status=$?
check "named file in an unreadable folder: exit 2" test "$status" -eq 2
check "named file in an unreadable folder: the reason" \
    grep -q "^quarnel-report: Cannot read the settings file '.*': Permission denied\.$" "$work/locked.err"
status=0
XDG_CONFIG_HOME=$work/locked asUser "$report" >"$work/locked.out" 2>"$work/locked.err" || status=$?
check "default file in an unreadable folder: exit 2" test "$status" -eq 2
check "default file in an unreadable folder: the reason" \
    grep -q "^quarnel-report: Cannot read the settings file '.*': Permission denied\.$" \
    <(tail -n 1 "$work/locked.err")
chmod 700 "$work/locked/Quarnel"

# Bad options: the reason and where to read more on stderr, exit 2.
for options in "--threshold 0" "--threshold 1000000" "--threshold 3.5" "--bogus" "--host" "extra" \
    "--settings $work/no-such.conf"; do
    status=0
    # shellcheck disable=SC2086
    "$report" $options >"$work/options.out" 2>"$work/options.err" || status=$?
    check "bad options '$options': exit 2" test "$status" -eq 2
    check "bad options '$options': then --help" \
        test "$(tail -n 1 "$work/options.err")" = "Try 'quarnel-report --help'."
    check "bad options '$options': no usage" bash -c "! grep -q '^Usage:' '$work/options.err'"
done
check "missing settings file (the last bad option): the reason" \
    grep -q "no-such.conf': No such file or directory\.$" "$work/options.err"
check "--help documents the exit statuses" bash -c "'$report' --help | grep -q '130 stopped by Ctrl-C'"
# An unknown protocol is a bad option, refused before any settings are
# read: the text quoted, then the protocols.
protocols='mysql, mysql-4.1, mysql-5, mysqld-4.1, mysqld-5, firebird-1.0, firebird-1.5, firebird-2.0, firebirdd-1.5, firebirdd-2.0, interbase-5, interbase-6'
declare -A protocolQuoted=([mysql5]="'mysql5'" [MySQL]="'MySQL'" [firebird]="'firebird'"
    [$'mysql\n']="'mysql\\n'" [' mysql']="' mysql'")
for protocol in "${!protocolQuoted[@]}"; do
    status=0
    "$report" --protocol "$protocol" --settings "$work/no-such.conf" >"$work/options.out" 2>"$work/options.err" || status=$?
    name=$(printf '%q' "$protocol")
    check "protocol $name: exit 2" test "$status" -eq 2
    check "protocol $name: quoted, with the protocols" grep -qxF \
        "quarnel-report: unknown protocol ${protocolQuoted[$protocol]}: the protocols are $protocols." \
        "$work/options.err"
done

# Ctrl-C acts as Stop: the game being read finishes, the later packs add
# only their empty lines, the summary follows, and the exit status is 130.
printf '[EventLogSettings]\nDatabase=qt_long_games\nUser=root\nPassword=%s\n' "$mariadb_test_password" \
    >"$work/long.conf"
fifo=$work/report.fifo
rm -f "$fifo"
mkfifo "$fifo"
LC_ALL=C "$report" --threshold 999999 --settings "$work/long.conf" >"$fifo" &
pid=$!
exec 3<"$fifo"
IFS= read -r first <&3       # pack 0 has no events: its empty line comes at once
kill -INT "$pid"
cat <&3 >"$work/interrupted.out"
exec 3<&-
status=0
wait "$pid" || status=$?
check "Ctrl-C: exit 130" test "$status" -eq 130
check "Ctrl-C: pack 0's empty line first" test -z "$first"
check "Ctrl-C: 59 more empty lines, then the summary's own" \
    test "$(sed -n '61p' "$work/interrupted.out")" = " Pack       Weapon   Front   LeftF  RightF   LeftR  RightR    Back   Total"
total=$(awk '/^Pack 1:/ { print $NF; exit }' "$work/interrupted.out")
check "Ctrl-C: stopped at the end of a game ($total of 1000000 hits)" \
    test -n "$total" -a $((total % 1000)) -eq 0 -a "$total" -lt 1000000

checks_done

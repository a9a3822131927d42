#!/usr/bin/env bash
# quarnel-report on the hit table as a user runs it: the sample through the
# server and the embedded engine under three locales and every protocol
# name, a hand-made database against its report written out by hand, the
# errors that end a run, and Ctrl-C on a victim server that is frozen and
# killed. Needs the Firebird test server with the sample (arena.fdb), the
# hand-made databases, and a victim server with long-hit-games.fdb.
set -euo pipefail

usage() { echo "usage: $0 QUARNEL_REPORT SERVER_DIR VICTIM_DIR WORK_DIR" >&2; exit 2; }
[[ $# -eq 4 ]] || usage
report=$1
server=$2
victim_server=$3
work=$4
here=$(dirname "$(realpath "$0")")
rm -rf "$work"
mkdir -p "$work"
# shellcheck disable=SC1091
source "$here/checks.sh"
# shellcheck source=SCRIPTDIR/../../scripts/test-passwords.sh
source "$here/../../scripts/test-passwords.sh"
port=$(sed -n 's/^export QUARNEL_FIREBIRD_PORT=//p' "$server/env")
victim_port=$(sed -n 's/^export QUARNEL_FIREBIRD_PORT=//p' "$victim_server/env")
host=127.0.0.1/$port
password=$firebird_test_password

conf() {  # conf NAME DATABASE [PASSWORD]: settings for the hit table; "" keeps the factory path
    local file=$work/$1.conf
    {
        echo '[HitTableSettings]'
        [[ -n $2 ]] && echo "Database=$2"
        echo 'User=SYSDBA'
        echo "Password=${3:-$password}"
    } >"$file"
    # A password: the file is its owner's alone, as the README asks.
    chmod 600 "$file"
    echo "$file"
}

# The server locks the files it has open, so the embedded engine reads a
# copy, made before the server first opens the original.
sample=$(conf sample "$server/db/arena.fdb")
cp "$server/db/arena.fdb" "$work/arena-copy.fdb"
sample_copy=$(conf sample-copy "$work/arena-copy.fdb")

# The report under each locale, through the server and embedded: the same
# text, with dates and decimal separators of the locale.
declare -A datePattern=(
    [C]='at [0-9]{2}/[0-9]{2}/[0-9]{2}( [0-9]{2}:[0-9]{2}:[0-9]{2})?: '
    [en_US.UTF-8]='at [0-9]{2}/[0-9]{2}/[0-9]{4}( [0-9]{2}:[0-9]{2}:[0-9]{2} [AP]M)?: '
    [de_DE.UTF-8]='at [0-9]{2}\.[0-9]{2}\.[0-9]{4}( [0-9]{2}:[0-9]{2}:[0-9]{2})?: '
)
declare -A sharePattern=([C]='  [0-9]+\.[0-9]%' [en_US.UTF-8]='  [0-9]+\.[0-9]%' [de_DE.UTF-8]='  [0-9]+,[0-9]%')
for locale in C en_US.UTF-8 de_DE.UTF-8; do
    out=$work/report.$locale
    status=0
    LC_ALL=$locale "$report" --protocol firebird-2.0 --host "$host" --settings "$sample" \
        >"$out" 2>"$out.err" || status=$?
    check "exit 0 under $locale" test "$status" -eq 0
    check "nothing on stderr under $locale" test ! -s "$out.err"
    check "no-hit lines under $locale" grep -Eq \
        "^(Red|Blu|Yel) [ 12][0-9]: game +[0-9]+ ${datePattern[$locale]}[0-9]+ hits on the whole pack, but no hits on the " "$out"
    check "every no-hit line dated under $locale" test "$(grep -c ' hits on the whole pack' "$out")" -eq "$(grep -Ec "${datePattern[$locale]}" "$out")"
    check "the game at midnight shows its date alone under $locale" \
        grep -Eq "^[A-Z][a-z]{2} [ 12][0-9]: game  12 at [0-9./]+: " "$out"
    check "shares under $locale" grep -Eq "${sharePattern[$locale]}" "$out"
    status=0
    LC_ALL=$locale "$report" --protocol firebirdd-2.0 --settings "$sample_copy" \
        >"$out.embedded" 2>"$out.embedded.err" || status=$?
    check "embedded: exit 0 under $locale" test "$status" -eq 0
    check "embedded: nothing on stderr under $locale" test ! -s "$out.embedded.err"
    check "embedded gives the server's report under $locale" cmp -s "$out" "$out.embedded"
done
check "the sample's report has no-hit lines for every team" \
    test "$(grep -Eo '^(Red|Blu|Yel)' "$work/report.C" | sort -u | wc -l)" -eq 3
check "the summary of the sample lists all 60 packs twice" \
    test "$(grep -Ec '^(Red|Blu|Yel) [ 12][0-9]:   ' "$work/report.C")" -eq 120
normalise() {
    sed -E 's/ at [^:]+(:[0-9]{2}:[0-9]{2})?( [AP]M)?: / at DATE: /; s/([0-9]),([0-9])%/\1.\2%/g' "$1"
}
for locale in en_US.UTF-8 de_DE.UTF-8; do
    check "$locale differs from C only in dates and separators" \
        cmp -s <(normalise "$work/report.C") <(normalise "$work/report.$locale")
done

# Every protocol name of the family reads the same report.
for protocol in firebird-1.0 firebird-1.5 interbase-5 interbase-6; do
    check "$protocol gives the report of firebird-2.0" cmp -s "$work/report.C" \
        <(LC_ALL=C "$report" --protocol "$protocol" --host "$host" --settings "$sample" 2>&1)
done
check "firebirdd-1.5 gives the report of firebird-2.0" cmp -s "$work/report.C" \
    <(LC_ALL=C "$report" --protocol firebirdd-1.5 --settings "$sample_copy" 2>&1)

# --test-connection: where it connected and the newest game, the same
# through the server and the embedded engine.
status=0
"$report" --test-connection --protocol firebird-2.0 --host "$host" --settings "$sample" \
    >"$work/test.out" 2>"$work/test.err" || status=$?
check "--test-connection: exit 0, nothing on stderr" test "$status" -eq 0 -a ! -s "$work/test.err"
check "--test-connection: where" test "$(head -n 1 "$work/test.out")" = \
    "Connected to database '$server/db/arena.fdb' on '$host' as user 'SYSDBA' (protocol firebird-2.0)."
check "--test-connection: the newest game" grep -Eqx \
    'The newest game is game [0-9]+, started [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}\.' \
    <(tail -n +2 "$work/test.out")
check "--test-connection: the embedded engine finds the same game" test \
    "$("$report" --test-connection --protocol firebirdd-2.0 --settings "$sample_copy" | tail -n +2)" = \
    "$(tail -n +2 "$work/test.out")"

# The hand-made database against its report written out by hand.
golden=$(conf golden "$server/db/golden-hits.fdb")
declare -A localeName=([C]=C [de_DE]=de_DE.UTF-8)
for locale in C de_DE; do
    status=0
    LC_ALL=${localeName[$locale]} "$report" --protocol firebird-2.0 --host "$host" --threshold 10 \
        --settings "$golden" >"$work/golden.$locale" 2>"$work/golden.$locale.err" || status=$?
    check "hand-made database under $locale: exit 0" test "$status" -eq 0
    check "hand-made database under $locale: nothing on stderr" test ! -s "$work/golden.$locale.err"
    check "hand-made database under $locale: the report written by hand" \
        diff -u "$here/../integration/firebird/golden-hits.$locale.txt" "$work/golden.$locale"
done

# Errors that end a run: exit 1, the reason the one last line on stderr,
# only whole lines on stdout, never the password.
expect_failure() {  # expect_failure NAME PATTERN OUTPUT REPORT-ARGS...: OUTPUT "none" or "summary"
    local name=$1 pattern=$2 output=$3
    shift 3
    local status=0
    "$report" "$@" >"$work/$name.out" 2>"$work/$name.err" || status=$?
    check "$name: exit 1" test "$status" -eq 1
    check "$name: the reason" grep -Eq "^quarnel-report: $pattern" <(tail -n 1 "$work/$name.err")
    check "$name: one line on stderr" test "$(wc -l <"$work/$name.err")" -eq 1
    check "$name: no password" bash -c "! grep -qiE '$password|Wr0ng-Pa55' '$work/$name.err' '$work/$name.out'"
    case $output in
    none) check "$name: nothing on stdout" test ! -s "$work/$name.out" ;;
    summary) check "$name: the empty summary alone on stdout" \
        cmp -s "$work/$name.out" <(printf '\n%s\n%s\n\n' \
            ' Pack                Chest    Back    Left   Right   Laser           Total' \
            '------      ------   -----   -----  ------   -----  ------    ----   -----') ;;
    esac
}
server_args=(--protocol firebird-2.0 --host "$host")
expect_failure wrong-password "Cannot open the database .* as user 'SYSDBA': the user name or password is wrong\. Set User and Password in the \[HitTableSettings\] group" \
    none "${server_args[@]}" --settings "$(conf wrong-password "$server/db/arena.fdb" Wr0ng-Pa55)"
expect_failure missing-file "Cannot open the database '$work/no-such.fdb' on '$host' as user 'SYSDBA': the file does not exist\. Check Database in the \[HitTableSettings\] group" \
    none "${server_args[@]}" --settings "$(conf missing-file "$work/no-such.fdb")"
expect_failure missing-file-embedded "Cannot open the database '$work/no-such.fdb' in the embedded Firebird engine as user 'SYSDBA': the file does not exist\." \
    none --protocol firebirdd-2.0 --settings "$(conf missing-file-embedded "$work/no-such.fdb")"
expect_failure factory-path "Cannot open the database 'C:.*Ostrabel\.GDB' on '$host' .*That is the game system's path on its own Windows machine\. Set Database in the \[HitTableSettings\] group" \
    none "${server_args[@]}" --settings "$(conf factory-path "")"
expect_failure factory-path-embedded "Cannot open the database 'C:.*Ostrabel\.GDB' in the embedded Firebird engine: that is the game system's path on its own Windows machine\." \
    none --protocol firebirdd-2.0 --settings "$(conf factory-path-embedded "")"
head -c 70000 /dev/urandom >"$work/junk.fdb"
expect_failure not-a-database "Cannot open the database '$work/junk\.fdb' on '$host' as user 'SYSDBA': the file is not a Firebird database\." \
    none "${server_args[@]}" --settings "$(conf not-a-database "$work/junk.fdb")"
expect_failure missing-table "The query failed: .*Table unknown; W5GAMES" \
    summary "${server_args[@]}" --settings "$(conf missing-table "$server/db/missing-table-hits.fdb")"
expect_failure missing-column "The query failed: .*Column unknown; H\.LOCATION_5" \
    summary "${server_args[@]}" --settings "$(conf missing-column "$server/db/missing-column-hits.fdb")"
status=0
"$report" --protocol firebird-2.0 --host 'localhost;x' --settings "$sample" \
    >"$work/bad-host.out" 2>"$work/bad-host.err" || status=$?
check "bad host: a bad option" test "$status" -eq 2
check "bad host: the reason names --host" grep -Eq \
    "^quarnel-report: The database machine 'localhost;x' .*correct --host" "$work/bad-host.err"
check "bad host: nothing on stdout" test ! -s "$work/bad-host.out"

# A port that nothing listens on: refused at once, not after a timeout.
closed_port=
for _ in $(seq 100); do
    candidate=$((20000 + RANDOM % 20000))
    if ! (exec 5<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then
        closed_port=$candidate
        break
    fi
done
# With a connect timeout of 300 s, any answer within a minute is the refusal.
patient=$(conf patient "$server/db/arena.fdb")
printf '[Network]\nConnectTimeout=300\n' >>"$patient"
start=$(date +%s%N)
expect_failure closed-port "Cannot open the database .* on '127\.0\.0\.1/$closed_port' .*no Firebird server answered" \
    none --protocol firebird-2.0 --host "127.0.0.1/$closed_port" --settings "$patient"
check "closed port: refused long before the connect timeout" test $((($(date +%s%N) - start) / 1000000)) -lt 60000

# A file that another program has open, a server or another embedded run:
# the embedded engine refuses it at once, and says so.
# hold NAME DATABASE: isql-fb keeps DATABASE open until release.
hold() {
    local fifo=$work/$1.fifo
    mkfifo "$fifo"
    isql-fb -q -user SYSDBA -password "$password" "$2" <"$fifo" >"$work/$1.out" 2>&1 &
    holder=$!
    exec 4>"$fifo"
    echo 'SELECT COUNT(*) AS held FROM W5Games;' >&4
    for _ in $(seq 600); do grep -q '[0-9]' "$work/$1.out" && break; sleep 0.1; done
}
release() {
    exec 4>&-
    wait "$holder" || true
}
hold server-holder "$host:$server/db/arena.fdb"
expect_failure file-in-use "Cannot open the database .* in the embedded Firebird engine .*another program has the file open: another program with the embedded engine \\(perhaps another Quarnel\\), or a Firebird server" \
    none --protocol firebirdd-2.0 --settings "$sample"
release
cp "$server/db/arena.fdb" "$work/held.fdb"
hold embedded-holder "$work/held.fdb"
expect_failure file-in-embedded-use "Cannot open the database .* in the embedded Firebird engine .*another program has the file open: another program with the embedded engine \\(perhaps another Quarnel\\)" \
    none --protocol firebirdd-2.0 --settings "$(conf held "$work/held.fdb")"
release

# A file the user may only read: the engine needs to write it. Root may
# write anything, so the run becomes another user.
if [[ $EUID -eq 0 ]]; then
    mkdir -m 755 "$work/read-only"
    cp "$server/db/arena.fdb" "$work/read-only/arena.fdb"
    chmod 444 "$work/read-only/arena.fdb"
    read_only=$(conf read-only "$work/read-only/arena.fdb")
    chown nobody "$read_only"
    printf '#!/bin/sh\nexec setpriv --reuid=nobody --regid=nogroup --clear-groups -- %q "$@"\n' \
        "$report" >"$work/as-nobody"
    chmod 755 "$work/as-nobody"
    report=$work/as-nobody expect_failure read-only \
        "Cannot open the database .* in the embedded Firebird engine .*the embedded engine needs write access to the file.*gfix -mode read_only" \
        none --protocol firebirdd-2.0 --settings "$read_only"
fi

# Ctrl-C acts as Stop: Red 2's game being read finishes, the later packs
# add only their empty lines, the summary follows, exit 130.
long=$(conf long "$victim_server/db/long-hit-games.fdb")
victim_pid=$(cat "$victim_server/firebird.pid")
trap 'kill -CONT "$victim_pid" 2>/dev/null || true' EXIT
out_fifo=$work/report.fifo
# start_long_run NAME THRESHOLD: Red 1's empty line has come, Red 2 is
# being read; with threshold 1 its games' lines have begun to come too.
start_long_run() {
    rm -f "$out_fifo"
    mkfifo "$out_fifo"
    out=$work/$1.out
    err=$work/$1.err
    LC_ALL=C "$report" --protocol firebird-2.0 --host "127.0.0.1/$victim_port" --threshold "$2" \
        --settings "$long" >"$out_fifo" 2>"$err" &
    run=$!
    exec 3<"$out_fifo"
    IFS= read -r first <&3
    second=
    [[ $2 -gt 1 ]] || IFS= read -r second <&3
    # Drained from now on, so the run never waits for its reader.
    cat <&3 >"$out" &
    drain=$!
}
finish_long_run() {
    status=0
    wait "$run" || status=$?
    wait "$drain" || true
    exec 3<&-
}
whole_lines_and_summary() {
    [[ -z $(tail -c 1 "$1") ]] && grep -q '^ Pack                Chest    Back' "$1"
}

start_long_run ctrl-c 999999
kill -INT "$run"
finish_long_run
check "Ctrl-C: exit 130" test "$status" -eq 130
check "Ctrl-C: Red 1's empty line first" test -z "$first"
check "Ctrl-C: 59 more empty lines, then the summary's own" \
    test "$(sed -n '61p' "$out")" = " Pack                Chest    Back    Left   Right   Laser           Total"
total=$(awk '/^Red  2:/ { print $NF; exit }' "$out")
check "Ctrl-C: stopped at the end of a game ($total of 300000 hits)" \
    test -n "$total" -a $((total % 300)) -eq 0 -a "$total" -lt 300000
check "Ctrl-C: the one line on stderr says what happens" \
    grep -qx 'quarnel-report: stopping after the game being read; press Ctrl-C again to stop now.' "$err"

# A frozen server: the second Ctrl-C ends the run at once.
start_long_run frozen 1
kill -STOP "$victim_pid"
kill -INT "$run"
# The first Ctrl-C has been taken once the run says so.
for _ in $(seq 600); do grep -q 'press Ctrl-C again' "$err" && break; sleep 0.1; done
check "frozen server, first Ctrl-C: the run goes on" kill -0 "$run"
kill -INT "$run"
# Far less than the read timeout (300 s) it would wait out otherwise.
for _ in $(seq 600); do kill -0 "$run" 2>/dev/null || break; sleep 0.1; done
check "frozen server, second Ctrl-C: ended well before the read timeout" bash -c "! kill -0 $run 2>/dev/null"
finish_long_run
kill -CONT "$victim_pid"
check "frozen server, second Ctrl-C: exit 130" test "$status" -eq 130
check "frozen server, second Ctrl-C: whole lines and the summary" whole_lines_and_summary "$out"
check "frozen server, second Ctrl-C: Red 2's games so far in the summary" \
    grep -Eq '^Red  2:          0 +[1-9][0-9]*       0' "$out"
# Stop skips the later packs, so a game already in the client's buffers may
# end the run before the second Ctrl-C is taken; then nothing more is said.
check "frozen server, second Ctrl-C: the reason last" \
    grep -qxE 'quarnel-report: (stopped at once; the summary counts what was read up to then|stopping after the game being read; press Ctrl-C again to stop now.)' \
    <(tail -n 1 "$err")

# A server killed in the middle of a run: exit 1 with the summary of what
# was read, no crash.
start_long_run killed 1
kill -KILL "$victim_pid"
finish_long_run
check "killed server: exit 1" test "$status" -eq 1
check "killed server: whole lines and the summary" whole_lines_and_summary "$out"
check "killed server: Red 2's lines came before" \
    grep -Eq '^Red  2: game +[0-9]* at .*: 300 hits on the whole pack, but no hits on the back\.$' <(echo "$second")
check "killed server: Red 2's games so far in the summary" \
    grep -Eq '^Red  2:          0 +[1-9][0-9]*       0' "$out"
check "killed server: the reason last" \
    grep -Eq "^quarnel-report: Reading the query result failed: .*The connection to the database server '127\.0\.0\.1/$victim_port' was lost" \
    <(tail -n 1 "$err")

checks_done

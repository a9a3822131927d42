#!/usr/bin/env bash
# The nightly examples of the README and the manual, as written: the cron
# line's command (after cron's % unescaping) through `sh -c`, the manual's
# script with a stand-in for mail, and the systemd units (their output
# redirection as systemd applies it, and `systemd-analyze verify` where it
# works), each against a database with a dead sensor, one with a weak
# sensor, a clean one and a server that is down. The games are dated yesterday, so `--days 7` reads
# them whatever the date. Needs the MariaDB test server.
set -euo pipefail

usage() {
    echo "usage: $0 QUARNEL_REPORT SOURCE_DIR MARIADB_DIR WORK_DIR" >&2
    exit 2
}
[[ $# -eq 4 ]] || usage
report=$(realpath "$1")
source_dir=$(realpath "$2")
server=$3
work=$4
here=$(dirname "$(realpath "$0")")
rm -rf "$work"
mkdir -p "$work/bin"
# shellcheck disable=SC1091
source "$server/env"
# shellcheck disable=SC1091
source "$here/checks.sh"
# shellcheck source=SCRIPTDIR/../../scripts/test-passwords.sh
source "$here/../../scripts/test-passwords.sh"
readme=$source_dir/README.md
manual=$source_dir/docs/man/quarnel-report.1.in

# ---- The databases ----------------------------------------------------------------
sql() { mariadb --no-defaults --socket="$MYSQL_UNIX_PORT" -uroot -p"$mariadb_test_password" "$@"; }
# Nine packs; Blue 01 (pack 1) never registers a hit on its back in the dead
# database, and 2 of its 8 a game in the weak one (the rest on the right back
# shoulder, never tested): far below the eight others, beyond chance.
for kind in dead weak clean; do
    back_type=20
    case $kind in
    dead) back_type=19 ;;
    weak) back_type="IF(k.seq > 10, 19, 20)" ;;
    esac
    sql <<SQL
DROP DATABASE IF EXISTS qt_nightly_$kind;
CREATE DATABASE qt_nightly_$kind;
USE qt_nightly_$kind;
CREATE TABLE vx_packs (Pack_ID INT PRIMARY KEY, Description VARCHAR(40));
CREATE TABLE vx_game_stats (Game_ID INT PRIMARY KEY, Start_Time DATETIME);
CREATE TABLE vx_player_event_log (Game_ID INT, Player_ID INT, Event_Type INT, KEY (Player_ID));
INSERT INTO vx_packs
    SELECT seq, CONCAT(ELT(1 + seq MOD 3, 'Red', 'Blue', 'Yellow'), ' 0', seq DIV 3 + 1)
    FROM seq_0_to_8;
INSERT INTO vx_game_stats
    SELECT seq, CURRENT_DATE - INTERVAL 1 DAY + INTERVAL 14 HOUR + INTERVAL seq * 40 MINUTE
    FROM seq_1_to_6;
-- 40 hits per pack and game, 8 on each tested zone.
INSERT INTO vx_player_event_log
    SELECT g.seq, p.seq, ELT(1 + k.seq MOD 5, 14, 15, 16, 17, IF(p.seq = 1, $back_type, 20))
    FROM seq_1_to_6 g, seq_0_to_8 p, seq_1_to_40 k;
SQL
done

# A folder of settings per database, as the examples read the default file.
settings() {  # settings KIND DATABASE: the XDG_CONFIG_HOME of KIND
    mkdir -p "$work/config-$1/Quarnel"
    printf '[EventLogSettings]\nDatabase=%s\nUser=root\nPassword=%s\n' "$2" "$mariadb_test_password" \
        >"$work/config-$1/Quarnel/Quarnel.conf"
    chmod 600 "$work/config-$1/Quarnel/Quarnel.conf"  # as the README asks
    echo "$work/config-$1"
}
settings dead qt_nightly_dead >/dev/null
settings weak qt_nightly_weak >/dev/null
settings clean qt_nightly_clean >/dev/null
settings down qt_nightly_clean >/dev/null
# The examples name the program as installed: on the PATH, or /usr/bin.
ln -s "$report" "$work/bin/quarnel-report"

# example KIND COMMAND...: runs COMMAND as cron or systemd would, in a bare
# environment with the settings of KIND; a server that is down is a socket
# that nothing listens on.
example() {
    local kind=$1 socket=$MYSQL_UNIX_PORT
    shift
    [[ $kind != down ]] || socket=$work/no-server.sock
    env -i PATH="$work/bin:/usr/bin:/bin" HOME="$work" XDG_CONFIG_HOME="$work/config-$kind" \
        MYSQL_UNIX_PORT="$socket" "$@"
}

# ---- The cron line ------------------------------------------------------------------
cron_line=$(grep -E '^    [0-9]+ [0-9]+ \* \* \* ' "$readme")
check "README: one cron line" test "$(wc -l <<<"$cron_line")" -eq 1
# Cron runs what follows the five time fields; an unescaped % would end the
# command, \% is a plain %.
cron_command=$(sed -E 's/^ *([^ ]+ +){5}//' <<<"$cron_line")
unescaped=${cron_command//\\%/}
check "cron line: every % escaped" test "${unescaped//[^%]/}" = ""
cron_command=${cron_command//\\%/%}
for kind in dead weak clean down; do
    example "$kind" sh -c "$cron_command" >"$work/cron-$kind.mail" 2>&1 || true
done
# The first day that --days 7 reads, as the digest names it.
first_day=$(date -d '7 days ago' +%F)
check "cron, dead sensor: mails the digest alone" python3 - "$work/cron-dead.mail" "$first_day" <<'PY'
import sys
lines = open(sys.argv[1], encoding="utf-8").read().splitlines()
assert lines == [
    "Dead sensors (no hit for longer than chance allows): 1",
    f"Blue 01 back: dead: no hit since {sys.argv[2]}, in its 6 games, which took 240 hits on the "
    "pack; the zone takes 20.0 % of a pack's hits.",
    "Weak sensors (far below the same zone on the other packs, or below their own past): 0"], lines
PY
check "cron, weak sensor: mails the weak sensors alone" python3 - "$work/cron-weak.mail" <<'PY'
import sys
lines = open(sys.argv[1], encoding="utf-8").read().splitlines()
assert lines == [
    "Weak sensors (far below the same zone on the other packs, or below their own past): 1",
    "Blue 01 back: weak: 5.0 % of the pack's hits, the packs' median 20.0 % (12 of 240 hits)."], lines
PY
check "cron, clean database: mails nothing" test ! -s "$work/cron-clean.mail"
check "cron, server down: mails the status and the reason" python3 - "$work/cron-down.mail" <<'PY'
import sys
lines = open(sys.argv[1], encoding="utf-8").read().splitlines()
assert lines[0] == "quarnel-report failed (exit status 1):", lines
assert lines[-1].startswith("quarnel-report: "), lines
PY

# ---- The manual's script --------------------------------------------------------------
# Its text between .EX and .EE after "#!/bin/sh", with groff's escapes undone.
sed -n '/^#!\/bin\/sh$/,/^\.EE$/p' "$manual" | sed '$d' |
    sed -e 's/\\-/-/g' -e "s/\\\\(aq/'/g" -e 's/\\e/\\/g' >"$work/quarnel-nightly"
check "manual: a nightly script" grep -q '^quarnel-report --days 7' "$work/quarnel-nightly"
# mail stands in for itself: it keeps its subject and what it was given.
cat >"$work/bin/mail" <<MAIL
#!/bin/sh
{ echo "Subject: \$2"; cat; } >"$work/mail-\$kind"
MAIL
chmod +x "$work/bin/mail"
for kind in dead weak clean down; do
    # The script writes /var/tmp/quarnel.txt: here a folder of ours.
    sed "s|/var/tmp/|$work/|g" "$work/quarnel-nightly" >"$work/nightly-$kind"
    example "$kind" kind=$kind sh "$work/nightly-$kind" >"$work/script-$kind.out" 2>&1 || true
done
check "manual's script, dead sensor: mails the digest" python3 - "$work/mail-dead" <<'PY'
import sys
lines = open(sys.argv[1], encoding="utf-8").read().splitlines()
assert lines[0] == "Subject: Dead sensors", lines
assert lines[1] == "Dead sensors (no hit for longer than chance allows): 1", lines
assert lines[2].startswith("Blue 01 back: dead: no hit since "), lines
assert not any("hits on the whole pack" in l for l in lines), lines
PY
check "manual's script, weak sensor: mails the weak sensors" python3 - "$work/mail-weak" <<'PY'
import sys
lines = open(sys.argv[1], encoding="utf-8").read().splitlines()
assert lines[0] == "Subject: Weak sensors", lines
assert lines[1].startswith("Weak sensors (far below the same zone "), lines
assert lines[2].startswith("Blue 01 back: weak: "), lines
PY
check "manual's script, clean database: mails nothing" test ! -e "$work/mail-clean"
check "manual's script, server down: mails the failure" python3 - "$work/mail-down" <<'PY'
import sys
lines = open(sys.argv[1], encoding="utf-8").read().splitlines()
assert lines[0] == "Subject: quarnel-report failed (1)", lines
assert lines[-1].startswith("quarnel-report: "), lines
PY

# ---- The systemd units -------------------------------------------------------------------
unit() {  # unit NAME: the README's block under "# ~/.config/systemd/user/NAME"
    awk -v name="# ~/.config/systemd/user/$1" '
        $0 == "    " name { on = 1; next }
        on && !/^    / { exit }
        on { print substr($0, 5) }' "$readme"
}
mkdir -p "$work/units"
unit quarnel-check.service >"$work/units/quarnel-check.service"
unit quarnel-check.timer >"$work/units/quarnel-check.timer"
check "README: both units" test -s "$work/units/quarnel-check.service" -a \
    -s "$work/units/quarnel-check.timer"
read -ra exec_start <<<"$(sed -n 's/^ExecStart=//p' "$work/units/quarnel-check.service")"
# The program as installed is the one on the PATH here.
exec_start[0]=$(basename "${exec_start[0]}")
output=$(sed -n 's/^StandardOutput=//p' "$work/units/quarnel-check.service")
# The service's output as systemd opens it: truncate: empties the file,
# file: and append: do not.
run_service() {  # run_service KIND
    local target=${output#*:}
    target=${target//%h/$work}
    case $output in
    truncate:*) example "$1" "${exec_start[@]}" >"$target" ;;
    file:*) example "$1" "${exec_start[@]}" 1<>"$target" ;;
    append:*) example "$1" "${exec_start[@]}" >>"$target" ;;
    *) echo "StandardOutput=$output: not a file" >&2; return 1 ;;
    esac
}
status=0
run_service dead || status=$?
check "service, dead sensor: fails with 3" test "$status" -eq 3
status=0
run_service weak || status=$?
check "service, weak sensor: fails with 4" test "$status" -eq 4
long=$(wc -c <"$work/quarnel-findings.json")
status=0
run_service clean || status=$?
check "service, clean database: succeeds" test "$status" -eq 0
check "service: a shorter document over a longer one is still one JSON document" \
    python3 - "$work/quarnel-findings.json" "$long" <<'PY'
import json, os, sys
doc = json.load(open(sys.argv[1], encoding="utf-8"))
assert os.path.getsize(sys.argv[1]) < int(sys.argv[2]), "the second document is not shorter"
assert doc["complete"] and all(not s["dead"] for p in doc["packs"] for s in p["sensors"]), doc
PY
# systemd checks the units where it can run (not in every container).
# verify wants the program where ExecStart says: the one built here.
if command -v systemd-analyze >/dev/null; then
    sed "s|/usr/bin/quarnel-report|$report|" "$work/units/quarnel-check.service" \
        >"$work/units/verify.service"
    cp "$work/units/quarnel-check.timer" "$work/units/verify.timer"
    verify_status=0
    (cd "$work/units" && HOME=$work systemd-analyze verify ./verify.service ./verify.timer) \
        >"$work/verify.log" 2>&1 || verify_status=$?
    if grep -q "Failed to initialize manager" "$work/verify.log"; then
        echo "systemd-analyze cannot run here: the units' check is left out"
    else
        # It only warns about a setting it cannot parse: any output is a fault.
        check "systemd-analyze verify: no complaint" test "$verify_status" -eq 0 -a ! -s "$work/verify.log"
        cat "$work/verify.log" >&2
    fi
else
    echo "no systemd-analyze: the units' check is left out"
fi

sql -e "DROP DATABASE qt_nightly_dead; DROP DATABASE qt_nightly_weak; DROP DATABASE qt_nightly_clean"
checks_done

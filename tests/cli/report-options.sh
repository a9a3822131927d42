#!/usr/bin/env bash
# quarnel-report's command line and settings file, which need no database:
# what is refused with exit 2, what is accepted, --help, the [Report]
# defaults and the messages that send the user to --host. A run that gets
# past them fails at once on a data directory or a port where nothing is.
set -euo pipefail

usage() { echo "usage: $0 QUARNEL_REPORT WORK_DIR" >&2; exit 2; }
[[ $# -eq 2 ]] || usage
report=$1
work=$2
mkdir -p "$work"
# shellcheck disable=SC1091
source "$(dirname "$(realpath "$0")")/checks.sh"

# Fails at once, without a server: the embedded engine's directory is missing.
noDir=$work/no-dir.conf
printf '[EmbeddedMySQL]\nDataDir=%s/nothing-here\n' "$work" >"$noDir"
noDirReason='quarnel-report: The embedded engine.s data directory .* does not exist'

# run NAME ARG...: the status, standard output and standard error of a run.
json_field() { python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))[sys.argv[2]])' "$@"; }

# ---- Refused: exit 2, the reason and where to read more on standard error ---
badCases=(
    "--since 2026-01-01 --days 3|--since and --days cannot go together"
    "--days 3 --since 2026-01-01|--since and --days cannot go together"
    "--days=3 --since=2026-01-01T10:00|--since and --days cannot go together"
    "--digest --format json|--digest goes with the text format only"
    "--format text --digest --format csv|--digest goes with the text format only"
    "-- --help|unknown argument '--help'"
    "--threshold 5 -- extra|unknown argument 'extra'"
    "extra|unknown argument 'extra'"
    "--host 127.0.0.1:3307|correct --host (for example"
    "--host 127.0.0.1/0|correct --host (for example"
    "--protocol firebird-2.0 --host db/x|correct --host (for example"
    "--protocol firebird-2.0 --host /run/mysqld/mysqld.sock|correct --host (for example"
    "--host run/mysqld/mysqld.sock|correct --host (for example"
    "--test-connection --days 3|--test-connection reads no pack: --days is for a run; leave it out"
    "--format=json --test-connection|--test-connection reads no pack: --format is for a run"
    "--test-connection --threshold 5|--test-connection reads no pack: --threshold is for a run"
    "--test-connection=yes|option --test-connection takes no value"
)
for case in "${badCases[@]}"; do
    read -ra options <<<"${case%%|*}"
    run_report bad --settings "$noDir" "${options[@]}"
    check "'${case%%|*}': exit 2" test "$(status_of bad)" -eq 2
    check "'${case%%|*}': the reason" grep -qF -- "${case#*|}" "$work/bad.err"
    # As GNU tools do: the reason, then where to read more, and no usage.
    check "'${case%%|*}': two lines" test "$(wc -l <"$work/bad.err")" -eq 2
    check "'${case%%|*}': the reason first" grep -q "^quarnel-report: " <(head -n 1 "$work/bad.err")
    check "'${case%%|*}': then --help" \
        test "$(tail -n 1 "$work/bad.err")" = "Try 'quarnel-report --help'."
    check "'${case%%|*}': nothing on standard output" test ! -s "$work/bad.out"
done

# Text typed by the user is quoted like database text in every message.
run_report quoted $'--bo\e[2Jgus\nx' --settings "$noDir"
check "unknown argument: escaped on one line" \
    grep -qxF "quarnel-report: unknown argument '--bo\\x1B[2Jgus\\nx'" "$work/quoted.err"
run_report quoted $'--bogus\t=1' --settings "$noDir"
check "unknown option: escaped" grep -qxF "quarnel-report: unknown option '--bogus\\t'" "$work/quoted.err"
run_report quoted --host $'db\x1b]0;x\a' --settings "$noDir"
check "bad host: escaped" grep -qF "quarnel-report: The database machine 'db\\x1B]0;x\\x07'" \
    "$work/quoted.err"

# ---- Accepted: the run goes on (and fails on the missing directory) ---------
goodCases=(
    "--digest --format json --format text"
    "--format csv --digest --format text"
    "--since 2026-01-01 --since 2026-02-01"
    "--days 3 --days 4"
    "--"
    "--protocol mysqld-5 --host 127.0.0.1/41998"
    "--host bad!host --protocol mysqld-5"
    "--protocol mysqld-4.1 --host 127.0.0.1:3307"
    "--protocol mysqld-5 --host /run/mysqld/mysqld.sock"
)
for case in "${goodCases[@]}"; do
    read -ra options <<<"$case"
    protocolGiven=false
    [[ $case == *--protocol* ]] && protocolGiven=true
    $protocolGiven || options=(--protocol mysqld-5 "${options[@]}")
    run_report good --settings "$noDir" "${options[@]}"
    check "'$case': accepted (exit 1 on the run)" test "$(status_of good)" -eq 1
    check "'$case': the run's reason" grep -q "$noDirReason" "$work/good.err"
done

# ---- --help and --version ---------------------------------------------------
run_report help --help
run_report h -h
check "--help: exit 0" test "$(status_of help)" -eq 0
check "-h is --help" cmp -s "$work/help.out" "$work/h.out"
check "--help: no line over 80 columns" \
    test "$(awk 'length($0) > 80' "$work/help.out" | wc -l)" -eq 0
for option in --protocol --host --threshold --settings --test-connection --format --digest \
    --check --dead-after --since --days -h --help --version; do
    check "--help lists $option" grep -qE -- "^  (-h, )?$option( |,|$)" "$work/help.out"
done
check "--help: settings faults are exit 2" \
    grep -q '^2 bad options, or a settings file that cannot be read or is malformed' "$work/help.out"
check "--help: the host takes a port" grep -q 'optionally followed by /port' "$work/help.out"
check "--help: and a socket for mysql*" grep -q "also the path of the" "$work/help.out"
for option in --help --version; do
    status=0
    "$report" "$option" >/dev/full 2>"$work/full.err" || status=$?
    check "$option to a full disk: exit 1" test "$status" -eq 1
    check "$option to a full disk: the reason" \
        grep -qxF 'quarnel-report: cannot write to standard output: No space left on device' \
        "$work/full.err"
done

# ---- Settings faults, named or default: exit 2, nothing run ------------------
printf '[EventLogSettings]\nUser="root\nPassword=Wr0ng-Pa55\n' >"$work/unclosed.conf"
printf '[Report]\nHost=db:3307\n' >"$work/bad-host.conf"
printf '[Report]\nProtocol=mysql8\n' >"$work/bad-protocol.conf"
printf '[Report]\nThreshold=0\n' >"$work/bad-threshold.conf"
mkdir -p "$work/a-folder.conf"
settingsCases=(
    "unclosed.conf|line 2: the value of [EventLogSettings] User has no closing double quote"
    "bad-host.conf|line 2: the database machine 'db:3307' is not a host name"
    "bad-protocol.conf|line 2: [Report] Protocol must be one of mysql,"
    "bad-threshold.conf|line 2: [Report] Threshold must be a whole number of hits"
    "a-folder.conf|': Is a directory."
    "no-such.conf|': No such file or directory."
)
for case in "${settingsCases[@]}"; do
    file=$work/${case%%|*}
    for format in text json; do
        run_report settings --settings "$file" --format "$format"
        check "named ${case%%|*} ($format): exit 2" test "$(status_of settings)" -eq 2
        check "named ${case%%|*} ($format): the reason" grep -qF -- "${case#*|}" "$work/settings.err"
        check "named ${case%%|*} ($format): no document" test ! -s "$work/settings.out"
    done
done
check "a malformed file never shows the password" \
    bash -c "! grep -rq Wr0ng-Pa55 '$work'/*.err"
for name in unclosed bad-host bad-protocol; do
    mkdir -p "$work/home-$name/Quarnel"
    cp "$work/$name.conf" "$work/home-$name/Quarnel/Quarnel.conf"
    status=0
    XDG_CONFIG_HOME=$work/home-$name "$report" --format json >"$work/default.out" \
        2>"$work/default.err" || status=$?
    check "default $name.conf: exit 2" test "$status" -eq 2
    check "default $name.conf: the file and the line" \
        grep -qF "quarnel-report: The settings file '$work/home-$name/Quarnel/Quarnel.conf', line 2: " \
        "$work/default.err"
    check "default $name.conf: no document" test ! -s "$work/default.out"
done

# ---- [Report]: the defaults of the command, which wins over them -------------
reportConf=$work/report.conf
cat "$noDir" >"$reportConf"
printf '[Report]\nProtocol=mysqld-5\nHost=[::1]/3307\nThreshold=7\n' >>"$reportConf"
run_report defaults --settings "$reportConf" --format json
check "[Report]: the protocol, host and threshold" test \
    "$(json_field "$work/defaults.out" protocol)/$(json_field "$work/defaults.out" host)/$(json_field "$work/defaults.out" threshold)" \
    = "mysqld-5/[::1]/3307/7"
check "[Report]: the run went on with them" grep -q "$noDirReason" "$work/defaults.err"
run_report winners --settings "$reportConf" --format json --protocol mysqld-4.1 --host db.lan --threshold 9
check "the command line wins over [Report]" test \
    "$(json_field "$work/winners.out" protocol)/$(json_field "$work/winners.out" host)/$(json_field "$work/winners.out" threshold)" \
    = "mysqld-4.1/db.lan/9"

# ---- Messages of a failed run name --host, or the key that gave the host -----
# Nothing listens on port 1 of the loopback.
run_report port --host 127.0.0.1/1 --settings "$noDir"
check "a port nobody listens on: exit 1" test "$(status_of port)" -eq 1
check "a port nobody listens on: sent to --host and the port" grep -qE \
    "^quarnel-report: Cannot connect .* on '127.0.0.1/1' .*that --host names it, and that the network reaches port 1\.$" \
    "$work/port.err"
printf '[Report]\nHost=127.0.0.1/1\n' >"$work/port.conf"
run_report port-conf --settings "$work/port.conf"
check "a port from [Report]: sent to that key" grep -qF \
    "that [Report] Host of the settings file '$work/port.conf' names it" "$work/port-conf.err"
check "no message speaks of the window" bash -c "! grep -q 'Database machine field' '$work'/*.err"

# ---- A password that others can read: taken, with one warning first --------
exposed=$work/exposed.conf
{ printf '[EventLogSettings]\nPassword=Secret-1\n'; cat "$noDir"; } >"$exposed"
for mode in 644 604 600; do
    chmod "$mode" "$exposed"
    for format in text json; do
        run_report exposed --protocol mysqld-5 --settings "$exposed" --format "$format"
        label="mode $mode ($format)"
        if [[ $mode == 600 ]]; then
            check "$label: no warning" test "$(wc -l <"$work/exposed.err")" -eq 1
        else
            check "$label: one warning, first" test "$(head -n 1 "$work/exposed.err")" = \
                "quarnel-report: warning: the settings file '$exposed' holds a password that other users can read (mode 0$mode): make it yours alone with chmod 600 '$exposed'."
            check "$label: then the reason" test "$(wc -l <"$work/exposed.err")" -eq 2
        fi
        check "$label: the run went on" grep -q "$noDirReason" <(tail -n 1 "$work/exposed.err")
        check "$label: the password never shown" bash -c "! grep -q Secret-1 '$work/exposed.err'"
    done
done
check "the document tells nothing of it" bash -c "! grep -q warning '$work/exposed.out'"

# ---- The system failing to read the settings is no fault of the user's -----
# Limits of open files so low that the settings file cannot be opened: exit
# 1 with the reason alone, never a usage error. The lowest limits leave the
# program no descriptor to start with; the last one lets it read the file.
emfileSeen=false
for limit in $(seq 3 64); do
    status=0
    bash -c 'ulimit -n "$1" && exec "${@:2}"' limit "$limit" \
        "$report" --protocol mysqld-5 --settings "$noDir" >"$work/emfile.out" 2>"$work/emfile.err" \
        || status=$?
    # Before the program's own code runs: the loader's failure.
    [[ $status -eq 127 ]] && continue
    grep -q 'Too many open files' "$work/emfile.err" || break
    grep -qxF "quarnel-report: Cannot read the settings file '$noDir': Too many open files." \
        "$work/emfile.err" && emfileSeen=true
    check "$limit open files: exit 1" test "$status" -eq 1
    check "$limit open files: the reason alone" test "$(wc -l <"$work/emfile.err")" -eq 1
done
check "too many open files for the settings file: seen" $emfileSeen

checks_done

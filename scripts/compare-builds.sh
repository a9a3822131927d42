#!/usr/bin/env bash
# Runs two builds of quarnel-report with the same options, on the same
# databases and in the same environment, and compares their standard
# output, standard error and exit status byte for byte: a refactoring must
# leave all three as they were. The databases are those of the tests: a
# private MariaDB server with the sample arena and the fixtures, a private
# Firebird server with its fixtures and the sample hit table, and the
# embedded demo databases, all made in WORKDIR by the repository's scripts.
# Prints one line per difference with a short diff, then a summary.
# Exit status: 0 all identical, 1 a difference or a failure, 2 bad usage.
set -euo pipefail

usage() { echo "usage: $0 OLD_QUARNEL_REPORT NEW_QUARNEL_REPORT [WORKDIR]" >&2; exit 2; }
[[ $# -ge 2 && $# -le 3 && -x $1 && -x $2 && ! -d $1 && ! -d $2 ]] || usage
declare -A program=([old]=$(realpath "$1") [new]=$(realpath "$2"))
own_work=
if [[ $# -eq 3 ]]; then
    work=$(realpath -m "$3")
else
    work=$(mktemp -d)
    own_work=1
fi
here=$(dirname "$(realpath "$0")")
fixtures=$(dirname "$here")/tests/integration
mariadb=$work/mariadb
firebird=$work/firebird
demo=$work/demo

# The servers keep their factory passwords, which are also the program's:
# the settings files need none.
unset QUARNEL_TEST_PASSWORD QUARNEL_FIREBIRD_CONF
different=0
finished=
cleanup() {
    "$here/mariadb-test-server.sh" stop "$mariadb" >/dev/null 2>&1 || true
    "$here/firebird-test-server.sh" stop "$firebird" >/dev/null 2>&1 || true
    # A folder of our own goes when all was identical: else it shows why not.
    [[ -z $own_work || -z $finished || $different -ne 0 ]] || rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

echo "Starting the servers and making the databases in $work ..." >&2
mkdir -p "$work"
"$here/mariadb-test-server.sh" start "$mariadb" >/dev/null
"$here/mariadb-test-server.sh" load "$mariadb" vx_system "$here/sample-arena.sql" 120 >/dev/null
for name in edge-values bad-values findings-labels since-order control-chars; do
    "$here/mariadb-test-server.sh" load "$mariadb" "qt_${name//-/_}" "$fixtures/$name.sql" >/dev/null
done
"$here/firebird-test-server.sh" start "$firebird" >/dev/null
for name in golden-hits weak-hits since-dialect1 since-dialect3 values dialect1; do
    "$here/firebird-test-server.sh" create "$firebird" "$firebird/db/$name.fdb" \
        "$fixtures/firebird/$name.sql" >/dev/null
done
"$here/make-hit-table.sh" "$firebird/db/arena.fdb" 120 >/dev/null
"$here/make-demo.sh" "$demo" 120 >/dev/null

# Both builds see this environment and nothing else, so nothing of the
# caller's (a settings file, a lock folder, a locale) can slip in.
# shellcheck disable=SC1091
source "$mariadb/env"
fb_port=$(sed -n 's/^export QUARNEL_FIREBIRD_PORT=//p' "$firebird/env")
mkdir -p "$work/home" "$work/tmp" "$work/conf"
run_env=(PATH=/usr/bin:/bin HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
    TMPDIR="$work/tmp" LC_ALL=C MYSQL_UNIX_PORT="$MYSQL_UNIX_PORT" MYSQL_TCP_PORT="$MYSQL_TCP_PORT")

# A target is "NAME|PROTOCOL|HOST|SETTINGS"; the embedded engines take no host.
targets=()
for database in vx_system qt_edge_values qt_bad_values qt_findings_labels qt_since_order \
    qt_control_chars; do
    printf '[EventLogSettings]\nDatabase=%s\nUser=root\n' "$database" >"$work/conf/$database.conf"
    targets+=("mariadb $database|mysql|localhost|$work/conf/$database.conf")
done
for database in arena golden-hits weak-hits since-dialect1 since-dialect3 values dialect1; do
    printf '[HitTableSettings]\nDatabase=%s\nUser=SYSDBA\n' "$firebird/db/$database.fdb" \
        >"$work/conf/$database.conf"
    targets+=("firebird $database|firebird-2.0|127.0.0.1/$fb_port|$work/conf/$database.conf")
done
targets+=("embedded event log|mysqld-5||$demo/config/Quarnel/Quarnel.conf"
    "embedded hit table|firebirdd-2.0||$demo/config/Quarnel/Quarnel.conf")
# The old build must report on these: when it fails, the databases are not
# as they should be, and two equal failures would prove nothing.
declare -A samples=([mariadb vx_system]=1 [firebird arena]=1 [embedded event log]=1
    [embedded hit table]=1)

# Every fixture has games on both sides of the --since date.
option_sets=(
    ""
    "--format json"
    "--format csv"
    "--digest"
    "--check"
    "--threshold 5 --format json"
    "--weak-below 70 --format csv"
    "--dead-after 2 --digest"
    "--since 2026-10-02T12:00 --format json"
    "--threshold 1 --dead-after 1 --weak-below 99 --format csv"
)
# Run from WORKDIR, after a good settings file, so that they fail for
# their own reason alone.
printf '[EventLogSettings]\nUser="root\n' >"$work/conf/malformed.conf"
command_lines=(
    "--help" "-h" "--version" "--help=x" "--bogus" "extra" "--threshold" "--threshold 0"
    "--threshold 1000000" "--threshold 3.5" "--format xml" "--digest --format json"
    "--dead-after 0" "--weak-below 100" "--since 2026-02-30" "--since 2026-10-01 --days 3"
    "--days 36501" "--protocol mysql5" "--host 127.0.0.1:3307" "--settings conf/no-such.conf"
    "--settings conf/malformed.conf"
)

runs=0
declare -A stream_name=([out]=stdout [err]=stderr [status]="exit status")
# compare TARGET OPTIONS ARG...: both builds with ARGs, then what differs.
compare() {
    local target=$1 options=$2 run=$work/runs/$runs build stream status
    shift 2
    runs=$((runs + 1))
    for build in old new; do
        status=0
        (cd "$work" && env -i "${run_env[@]}" "${program[$build]}" "$@" \
            >"$run.$build.out" 2>"$run.$build.err") || status=$?
        echo "$status" >"$run.$build.status"
    done
    old_status=$(cat "$run.old.status")
    local same=1
    for stream in out err status; do
        cmp -s "$run.old.$stream" "$run.new.$stream" && continue
        same=0
        echo "DIFFERENT: $target | ${options:-(no options)} | ${stream_name[$stream]}"
        # cat -v: a database's control characters reach the terminal as text.
        diff -au --label old --label new "$run.old.$stream" "$run.new.$stream" |
            sed -n '3,12s/^/    /p' | cat -v || true
    done
    [[ $same -eq 1 ]] || different=$((different + 1))
}

rm -rf "$work/runs"
mkdir -p "$work/runs"
for target in "${targets[@]}"; do
    IFS='|' read -r name protocol host settings <<<"$target"
    for options in "${option_sets[@]}"; do
        read -ra extra <<<"$options"
        compare "$name" "$options" --protocol "$protocol" ${host:+--host "$host"} \
            --settings "$settings" "${extra[@]}"
        if [[ -z $options && -n ${samples[$name]:-} && $old_status -ne 0 ]]; then
            echo "The old build failed on $name; see $work/runs/$((runs - 1)).old.err" >&2
            exit 1
        fi
    done
done
for options in "${command_lines[@]}"; do
    read -ra extra <<<"$options"
    compare "command line" "$options" --settings conf/vx_system.conf "${extra[@]}"
done

bytes() { cat "$work"/runs/*."$1".out | wc -c; }
statuses() { cat "$work"/runs/*."$1".status | sort -n | uniq -c | awk '{ printf "%s%s (%s)", (NR > 1 ? ", " : ""), $2, $1 }'; }
echo "Runs compared: $runs; identical: $((runs - different)); different: $different"
echo "Standard output: $(bytes old) bytes (old), $(bytes new) bytes (new)"
echo "Exit statuses (runs): old $(statuses old); new $(statuses new)"
[[ -n $own_work && $different -eq 0 ]] || echo "Outputs in $work/runs"
finished=1
[[ $different -eq 0 ]]

#!/usr/bin/env bash
# What the findings outputs cost on the 5M samples of both families: the
# plain text run of quarnel-report against the same run with --format json,
# --format csv and --digest, in pairs back to back in alternating order
# (findings_figures), many pairs, so that the median of the paired ratios
# settles what a few pairs on a shared machine cannot. The event log runs
# in a private MariaDB server (unix socket), the hit table through a private
# Firebird server on 127.0.0.1 and then in-process with the embedded engine
# once that server has stopped. Prints the load average around each block.
# With -i it counts instead the instructions of one run of each (the plain
# run included) under callgrind, a figure that the load cannot disturb, and
# keeps their profiles.
#
# DATA_DIR keeps the samples (and the profiles of -i) between runs; without
# it a temporary directory is used and removed. -m picks the modes (default
# "event server embedded"), -v the outputs (default "json csv digest"), -s
# the samples' size (5M, the default, or 0.5M for -i: callgrind runs some 50
# times slower, and the event-log server drops a client that slow at 5M).
# -v also takes "check" (--check, whose 3 and 4 count as success). -b
# measures that quarnel-report (another commit's build) in place of this
# tree's; its profiles are named after its build folder. With -i, -c counts
# the same runs of a second quarnel-report, such as a build of the commit
# before a change, right after each of the first's, and prints the two
# counts side by side with their difference.
set -euo pipefail

usage() {
    echo "usage: $0 [-i [-c BASELINE]] [-b REPORT] [-r PAIRS] [-m MODES] [-v OUTPUTS] [-s 5M|0.5M]" \
        "[DATA_DIR]" >&2
    exit 2
}

runs_wanted=9
modes="event server embedded"
findings_variants="json csv digest"
size=5M
count=0
report=
baseline=
while getopts ib:c:r:m:v:s: option; do
    case $option in
    i) count=1 ;;
    b) report=$(realpath "$OPTARG") ;;
    c) baseline=$(realpath "$OPTARG") ;;
    s) [[ $OPTARG == 5M || $OPTARG == 0.5M ]] || usage; size=$OPTARG ;;
    r) [[ $OPTARG =~ ^[1-9][0-9]*$ ]] || usage; runs_wanted=$OPTARG ;;
    m) modes=$OPTARG ;;
    v) findings_variants=$OPTARG ;;
    *) usage ;;
    esac
done
shift $((OPTIND - 1))
[[ $# -le 1 ]] || usage
[[ -z $baseline ]] || ((count)) || usage

root=$(dirname "$(dirname "$(realpath "$0")")")
# shellcheck disable=SC1091
source "$root/bench/bench-common.sh"
build=$root/build-bench
# About 1026 event rows and 115.7 hit rows per game.
if [[ $size == 5M ]]; then
    event_games=4900 hit_games=43300
else
    event_games=490 hit_games=4330
fi
database=arena_${size/./_}
database=${database,,}

# --- Install and build -------------------------------------------------------
"$root/scripts/setup.sh"
if ! dpkg-query -W -f='${Status}' time 2>/dev/null | grep -q 'install ok installed'; then
    echo "GNU time is needed: apt-get install time" >&2
    exit 1
fi
if [[ -z $report ]]; then
    BUILD_DIR=$build "$root/scripts/build.sh" quarnel-report >/dev/null
    report=$build/bin/quarnel-report
fi
tag=$(basename "$(dirname "$(dirname "$report")")")
# Profiles are named after their program's build folder.
programs=("$report")
tags=("$tag")
if [[ -n $baseline ]]; then
    programs+=("$baseline")
    tags+=("baseline-$(basename "$(dirname "$(dirname "$baseline")")")")
fi

# --- Folders -----------------------------------------------------------------
bench_dir=${1:+$(realpath -m "$1")}
bench_folders findings-bench
mariadb_dir=$dir/mariadb
firebird_server=$work/firebird-server
hit_file=$dir/hits-${database#arena_}.fdb
mkdir -p "$dir" "$work/lock"
export FIREBIRD_LOCK=$work/lock LC_ALL=C

# Another run on the same DATA_DIR may own its MariaDB server.
started_mariadb=0
cleanup() {
    ((started_mariadb == 0)) || "$root/scripts/mariadb-test-server.sh" stop "$mariadb_dir" || true
    "$root/scripts/firebird-test-server.sh" stop "$firebird_server" || true
    [[ $keep -eq 1 ]] || rm -rf "$dir"
    rm -rf "$work"
}
trap cleanup EXIT

declare -A result
load() { cut -d' ' -f1-3 /proc/loadavg; }

# instructions KEY COMMAND...: the client's instructions in one run of the
# plain report and of each output, under callgrind, of each program (the
# COMMAND's first word is the first program's; the baseline's runs take its
# place); the profiles are kept in DATA_DIR/callgrind.
instructions() {
    local key=$1 variant name p status
    shift
    local -a extra
    mkdir -p "$dir/callgrind"
    for variant in text $findings_variants; do
        case $variant in
        text) extra=() ;;
        json | csv) extra=(--format "$variant") ;;
        digest) extra=(--digest) ;;
        check) extra=(--check) ;;
        *) echo "unknown findings output $variant" >&2; exit 1 ;;
        esac
        for p in "${!programs[@]}"; do
            name=$dir/callgrind/${tags[p]}-${key// /-}-$variant.out
            status=0
            valgrind --tool=callgrind --callgrind-out-file="$name" "${programs[p]}" "${@:2}" \
                "${extra[@]}" >/dev/null 2>"$work/callgrind.log" || status=$?
            # --check says 3 or 4 when a sensor is dead or weak.
            if ((status != 0)) && ! [[ $variant == check && ($status == 3 || $status == 4) ]]; then
                cat "$work/callgrind.log" >&2
                exit 1
            fi
            result[ir,$p,$variant,$key]=$(awk '$1 == "summary:" { print $2 }' "$name")
            echo "$key $variant, ${tags[p]}: ${result[ir,$p,$variant,$key]} instructions" \
                "($(ratio "${result[ir,$p,$variant,$key]}" "${result[ir,$p,text,$key]}") of the plain run's)"
        done
    done
}

# block KEY COMMAND...: the findings figures of one mode, with the load
# average before and after.
block() {
    local key=$1 before
    shift
    "$@" >/dev/null  # warms the server's cache
    if ((count)); then
        instructions "$key" "$@"
        return
    fi
    before=$(load)
    findings_figures "$key" "$@"
    echo "$key: load average $before before, $(load) after"
}

# --- The event log -----------------------------------------------------------
if [[ " $modes " == *" event "* ]]; then
    export QUARNEL_TEST_PASSWORD=$mariadb_test_password QUARNEL_TEST_BUFFER_POOL=768M
    # The server's sort files go beside its data (TMPDIR), not into a shared /tmp.
    mkdir -p "$dir/mariadb-tmp"
    started_mariadb=1
    if [[ -d $mariadb_dir/data/mysql ]]; then
        TMPDIR=$dir/mariadb-tmp "$root/scripts/mariadb-test-server.sh" resume "$mariadb_dir" >/dev/null
    else
        TMPDIR=$dir/mariadb-tmp "$root/scripts/mariadb-test-server.sh" start "$mariadb_dir" >/dev/null
    fi
    # shellcheck disable=SC1091
    source "$mariadb_dir/env"
    marker=$mariadb_dir/$database.loaded
    generator="$event_games $(sha256sum "$root/scripts/sample-arena.sql" | cut -d' ' -f1)"
    if [[ ! -f $marker || $(cat "$marker") != "$generator" ]]; then
        echo "Generating $database ($event_games games)..."
        rm -f "$marker"
        "$root/scripts/mariadb-test-server.sh" load "$mariadb_dir" "$database" \
            "$root/scripts/sample-arena.sql" "$event_games"
        echo "$generator" >"$marker"
    fi
    printf '[EventLogSettings]\nDatabase=%s\nUser=root\nPassword=%s\n' "$database" \
        "$mariadb_test_password" \
        >"$work/event.ini"
    block "event-log server $size" "$report" --settings "$work/event.ini"
    "$root/scripts/mariadb-test-server.sh" stop "$mariadb_dir"
fi

# --- The hit table -----------------------------------------------------------
if [[ " $modes " == *" server "* || " $modes " == *" embedded "* ]]; then
    make_hit_sample "$hit_file" "$hit_games"
    export QUARNEL_TEST_PASSWORD=$firebird_test_password
    printf '[HitTableSettings]\nDatabase=%s\nUser=SYSDBA\nPassword=%s\n' "$hit_file" \
        "$firebird_test_password" \
        >"$work/hits.ini"
fi
if [[ " $modes " == *" server "* ]]; then
    # A page cache that holds the 5M file; the sample's linger keeps it.
    QUARNEL_FIREBIRD_CONF="DefaultDbCachePages = 65536" \
        "$root/scripts/firebird-test-server.sh" start "$firebird_server"
    # shellcheck disable=SC1091
    source "$firebird_server/env"
    block "hit-table server $size" "$report" --protocol firebird-2.0 \
        --host "127.0.0.1/$QUARNEL_FIREBIRD_PORT" --settings "$work/hits.ini"
    "$root/scripts/firebird-test-server.sh" stop "$firebird_server"
fi
if [[ " $modes " == *" embedded "* ]]; then
    block "hit-table embedded $size" "$report" --protocol firebirdd-2.0 --settings "$work/hits.ini"
fi

# --- Figures -----------------------------------------------------------------
echo
echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')"
if ((count)); then
    echo "Instructions (callgrind), one run each; profiles in $dir/callgrind."
    for p in "${!programs[@]}"; do
        echo "${tags[p]}: ${programs[p]}"
    done
    header=(mode output "${tags[0]}" "/ plain")
    [[ -z $baseline ]] || header+=("${tags[1]}" "difference" "ratio")
    printf '%-22s %-7s %15s %8s %15s %12s %8s\n' "${header[@]}" | sed 's/ *$//'
    for key in "event-log server $size" "hit-table server $size" "hit-table embedded $size"; do
        for variant in text $findings_variants; do
            ir=${result[ir,0,$variant,$key]:-}
            [[ -n $ir ]] || continue
            row=("${key% "$size"}" "$variant" "$ir" "$(ratio "$ir" "${result[ir,0,text,$key]}")")
            if [[ -n $baseline ]]; then
                before=${result[ir,1,$variant,$key]}
                row+=("$before" "$(awk -v a="$ir" -v b="$before" 'BEGIN { printf "%+.0f", a - b }')"
                    "$(awk -v a="$ir" -v b="$before" 'BEGIN { printf "%.5f", a / b }')")
            fi
            printf '%-22s %-7s %15s %8s %15s %12s %8s\n' "${row[@]}" | sed 's/ *$//'
        done
    done
    echo "The benchmark took $SECONDS s."
    exit 0
fi
echo "$runs_wanted pairs per output, alternating; medians, the paired ratios' median (min-max)."
printf '%-22s %-7s %9s %9s %8s %9s %9s %22s\n' mode output "wall s" "plain s" "paired" \
    "CPU s" "plain s" "paired CPU (min-max)"
for key in "event-log server $size" "hit-table server $size" "hit-table embedded $size"; do
    for variant in $findings_variants; do
        k=$variant,$key
        [[ -n ${result[cpu,$k]:-} ]] || continue
        printf '%-22s %-7s %9.3f %9.3f %8.3f %9.3f %9.3f %22s\n' "${key% "$size"}" "$variant" \
            "${result[report,$k,wall]}" "${result[raw,$k,wall]}" "${result[paired,$k]}" \
            "${result[report,$k,cpu]}" "${result[raw,$k,cpu]}" "${result[cpu,$k]}"
    done
done
echo "The benchmark took $SECONDS s."

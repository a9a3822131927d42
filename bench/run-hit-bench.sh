#!/usr/bin/env bash
# Benchmarks a full headless hit-table run (quarnel-report) against
# raw_hit_loop, a plain C loop over the same 60 queries on the Firebird
# client library, on sample hit tables of about 0.5M and 5M rows: through a
# private Firebird server on 127.0.0.1 (firebird-2.0), then in-process with
# the embedded engine (firebirdd-2.0) once that server has stopped. Prints
# the medians of wall time, client CPU (user+sys) and peak RSS, their
# ratios, and how much peak RSS grows from 0.5M to 5M rows through the
# server; then the report with --format json, --format csv and --digest
# side by side with the plain report.
#
# DATA_DIR keeps the generated databases between runs; without it a
# temporary directory is used and removed.
set -euo pipefail

usage() {
    echo "usage: $0 [-r REPETITIONS] [DATA_DIR]" >&2
    exit 2
}

root=$(dirname "$(dirname "$(realpath "$0")")")
# shellcheck disable=SC1091
source "$root/bench/bench-common.sh"
bench_options 3 "$@"
build=$root/build-bench
password=${QUARNEL_TEST_PASSWORD:-$firebird_test_password}
export QUARNEL_TEST_PASSWORD=$password

# Name, games (about 115.7 hit rows per game), repetitions. The small runs
# are short and noisy, so they are repeated more.
sizes=("0.5M 4330 $((3 * repetitions))" "5M 43300 $repetitions")
modes=(server embedded)

# --- Install and build -------------------------------------------------------
build_for_bench "$build" raw_hit_loop
report=$build/bin/quarnel-report
raw_loop=$build/bench/raw_hit_loop

# --- Data --------------------------------------------------------------------
bench_folders hit-bench
server=$work/server

cleanup() {
    "$root/scripts/firebird-test-server.sh" stop "$server" || true
    [[ $keep -eq 1 ]] || rm -rf "$dir"
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$dir" "$work/lock"
# The embedded engine (isql-fb here, both programs later) keeps its lock
# files in a folder of ours.
export FIREBIRD_LOCK=$work/lock
export LC_ALL=C

database_of() {  # 0.5M -> DIR/hits-0_5m.fdb
    local name=${1/./_}
    echo "$dir/hits-${name,,}.fdb"
}

# The join's rows for the 60 packs, through isql-fb's arguments ($@).
join_rows() {
    isql-fb -q -user SYSDBA "$@" <<'SQL' | awk 'NF == 1 && $1 ~ /^[0-9]+$/ { print $1 }'
SELECT COUNT(*) FROM W5Hits H JOIN W5Games G ON H.Game_ID = G.Game_ID
WHERE H.HitOn_ID BETWEEN 0 AND 59;
SQL
}

for size in "${sizes[@]}"; do
    read -r name games _ <<<"$size"
    make_hit_sample "$(database_of "$name")" "$games"
done



# The report's counts table as "pack L1 L2 L3 L4 L5 total" in pack order;
# the location columns are the table's columns 1 to 5, and 0 and 6 must be 0.
report_counts() {
    awk -v file="$1" '
        /^------/ { table = 1; next }
        table && $0 == "" { exit }
        table {
            team = ($1 == "Red") ? 0 : ($1 == "Blu") ? 1 : ($1 == "Yel") ? 2 : -1
            if (team < 0 || NF != 10 || $3 != 0 || $9 != 0) {
                print file ": unexpected counts row: " $0 > "/dev/stderr"
                exit 1
            }
            print (($2 + 0) - 1) * 3 + team, $4, $5, $6, $7, $8, $10
        }' "$1" | sort -n
}

# The same from raw_hit_loop's lines, packs without hits left out as the
# report leaves them out.
loop_counts() {
    awk '$1 == "pack" && $12 > 0 { print $2, $6, $7, $8, $9, $10, $12 }' "$1" | sort -n
}

declare -A result rows expected
for mode in "${modes[@]}"; do
    if [[ $mode == server ]]; then
        # A page cache that holds the 5M database, so that the runs measure
        # the client and the server's CPU, not page reloads.
        QUARNEL_FIREBIRD_CONF="DefaultDbCachePages = 65536" \
            "$root/scripts/firebird-test-server.sh" start "$server"
        # shellcheck disable=SC1091
        source "$server/env"
        host=127.0.0.1/$QUARNEL_FIREBIRD_PORT
        protocol=firebird-2.0
    else
        "$root/scripts/firebird-test-server.sh" stop "$server"
        echo "Server stopped after $SECONDS s"
        host=localhost
        protocol=firebirdd-2.0
    fi
    for size in "${sizes[@]}"; do
        read -r name _ runs_wanted <<<"$size"
        file=$(database_of "$name")
        key=$mode,$name
        settings=$work/$mode-$name.ini
        printf '[HitTableSettings]\nDatabase=%s\nUser=SYSDBA\nPassword=%s\n' \
            "$file" "$password" >"$settings"
        if [[ $mode == server ]]; then
            target=$host:$file
            report_command=("$report" --protocol "$protocol" --host "$host" --settings "$settings")
            loop_command=("$raw_loop" remote "$target" SYSDBA "$password")
            # This also fills the server's page cache before the first run.
            [[ -n ${expected[$name]:-} ]] || expected[$name]=$(join_rows -password "$password" "$target")
        else
            report_command=("$report" --protocol "$protocol" --settings "$settings")
            loop_command=("$raw_loop" embedded "$file" SYSDBA "$password")
        fi

        : >"$work/report.runs"
        : >"$work/raw.runs"
        for ((i = 1; i <= runs_wanted; i++)); do
            # The first pair's output is checked, the others' discarded.
            report_output=/dev/null
            raw_output=/dev/null
            ((i > 1)) || { report_output=$work/report.txt; raw_output=$work/raw.txt; }
            # Alternate the order so that neither program always runs second.
            if ((i % 2)); then
                measure "$report_output" "${report_command[@]}" >>"$work/report.runs"
                measure "$raw_output" "${loop_command[@]}" >>"$work/raw.runs"
            else
                measure "$raw_output" "${loop_command[@]}" >>"$work/raw.runs"
                measure "$report_output" "${report_command[@]}" >>"$work/report.runs"
            fi
            ((i == 1)) || continue
            rows[$key]=$(awk '$1 == "total" { print $3 }' "$work/raw.txt")
            if [[ ${rows[$key]} != "${expected[$name]}" || ${expected[$name]} -eq 0 ]]; then
                echo "raw_hit_loop ($mode) read ${rows[$key]} rows, the database counts" \
                    "${expected[$name]}" >&2
                exit 1
            fi
            loop_counts "$work/raw.txt" >"$work/raw-counts"
            report_counts "$work/report.txt" >"$work/report-counts"
            if [[ ! -s $work/raw-counts ]] || ! cmp -s "$work/raw-counts" "$work/report-counts"; then
                echo "hits per pack and location differ between raw_hit_loop and" \
                    "quarnel-report ($mode $name):" >&2
                diff "$work/raw-counts" "$work/report-counts" >&2 || true
                exit 1
            fi
            echo "$mode $name: both read ${rows[$key]} rows; hits per pack and location agree" \
                "($(awk '$1 == "total" { print $5 }' "$work/raw.txt") hits)"
        done
        record_figures "$key"
        findings_figures "$key" "${report_command[@]}"
    done
done


# --- Figures -----------------------------------------------------------------
echo
echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')"
echo "Medians of ${result[runs,server,0.5M]} (0.5M) and ${result[runs,server,5M]} (5M) runs of" \
    "each program; CPU is the client's user+sys."
echo
printf '%-9s %-5s %9s  %-15s %9s %13s %9s %12s\n' mode size rows program "wall s" "(min-max)" \
    "CPU s" "peak RSS MB"
for mode in "${modes[@]}"; do
    for size in "${sizes[@]}"; do
        read -r name _ <<<"$size"
        key=$mode,$name
        for program in report raw; do
            label=quarnel-report
            [[ $program == raw ]] && label=raw_hit_loop
            printf '%-9s %-5s %9s  %-15s %9.3f %13s %9.3f %12.1f\n' "$mode" "$name" "${rows[$key]}" \
                "$label" "${result[$program,$key,wall]}" "${result[$program,$key,spread]}" \
                "${result[$program,$key,cpu]}" "${result[$program,$key,rss]}"
        done
    done
done
echo
for mode in "${modes[@]}"; do
    for size in "${sizes[@]}"; do
        read -r name _ <<<"$size"
        key=$mode,$name
        wall=$(ratio "${result[report,$key,wall]}" "${result[raw,$key,wall]}")
        cpu=$(ratio "${result[report,$key,cpu]}" "${result[raw,$key,cpu]}")
        paired=$(awk -v r="${result[paired,$key]}" 'BEGIN { printf "%.3f", r }')
        echo "$mode $name: wall ratio $wall (target <= 1.05: $(verdict "$wall" 1.05);" \
            "median of paired ratios $paired), CPU ratio $cpu (target <= 1.3: $(verdict "$cpu" 1.3))"
    done
done
growth() {  # program
    awk -v a="${result[$1,server,0.5M,rss]}" -v b="${result[$1,server,5M,rss]}" \
        'BEGIN { d = b - a; printf "%.1f", (d > -0.05 && d < 0.05) ? 0 : d }'
}
echo "Peak RSS growth 0.5M -> 5M through the server: quarnel-report $(growth report) MB" \
    "(target flat, <= 1 MB: $(verdict "$(growth report)" 1)), raw_hit_loop $(growth raw) MB"
for variant in json csv digest; do
    echo "with $variant: peak RSS growth 0.5M -> 5M through the server $(growth "report,$variant")" \
        "MB (target flat, <= 1 MB: $(verdict "$(growth "report,$variant")" 1))"
done
echo "The benchmark took $SECONDS s."

#!/usr/bin/env bash
# What a nightly check costs: quarnel-report over the last week against a
# full run, on the 5M samples of both families, without and then with an
# extra index on the pack and the game: vx_player_event_log (Player_ID,
# Game_ID) in a private MariaDB server, W5Hits (HitOn_ID, Game_ID) through a
# private Firebird server and the embedded engine. The index is made by the
# benchmark on its own sample and dropped again at the end. The samples lie
# in the future, so the week is the --since that `--days 7` stands for on
# the morning after the sample's last game. The two runs alternate (full,
# week, week, full, ...); the figures are medians with their spread, and the
# reports are checked to be the same with and without the index.
#
# DATA_DIR keeps the samples between runs; without it a temporary directory
# is used and removed. QUARNEL_BENCH_BUILD names a build folder to use
# (default build-bench, built here).
set -euo pipefail

usage() {
    echo "usage: $0 [-r REPETITIONS] [DATA_DIR]" >&2
    exit 2
}

root=$(dirname "$(dirname "$(realpath "$0")")")
# shellcheck disable=SC1091
source "$root/bench/bench-common.sh"
bench_options 5 "$@"
build=${QUARNEL_BENCH_BUILD:-$root/build-bench}
event_games=4900  # about 5M event rows
hit_games=43300   # about 5M hit rows

# --- Install and build -------------------------------------------------------
"$root/scripts/setup.sh"
need_gnu_time
BUILD_DIR=$build "$root/scripts/build.sh" quarnel-report >/dev/null
report=$build/bin/quarnel-report

# --- Folders -----------------------------------------------------------------
bench_folders since-bench
mariadb_dir=$dir/mariadb
firebird_server=$work/firebird-server
hit_file=$dir/hits-5m.fdb
mkdir -p "$dir" "$work/lock"
export FIREBIRD_LOCK=$work/lock LC_ALL=C

mysql_root() {
    mariadb --no-defaults --socket="$mariadb_dir/mysqld.sock" -uroot -p"$mariadb_test_password" -N arena_5m "$@"
}
isql_embedded() { isql-fb -q -user SYSDBA -password "$firebird_test_password" "$hit_file"; }
drop_event_index() {
    mysql_root -e "ALTER TABLE vx_player_event_log DROP INDEX IF EXISTS bench_player_game"
}
drop_hit_index() { echo "DROP INDEX W5Hits_HitOn_Game; COMMIT;" | isql_embedded >/dev/null 2>&1 || true; }

cleanup() {
    [[ -S $mariadb_dir/mysqld.sock ]] && { drop_event_index || true; }
    "$root/scripts/mariadb-test-server.sh" stop "$mariadb_dir" || true
    "$root/scripts/firebird-test-server.sh" stop "$firebird_server" || true
    [[ ! -f $hit_file ]] || drop_hit_index
    [[ $keep -eq 1 ]] || rm -rf "$dir"
    rm -rf "$work"
}
trap cleanup EXIT

# --- Measurements ------------------------------------------------------------
declare -A result

# pairs KEY COMMAND...: the full run and the week's alternating,
# $repetitions of each; keeps the first outputs as KEY-full.txt and
# KEY-week.txt and the medians under result[KEY,...].
pairs() {
    local key=$1 i run_kind output
    shift
    : >"$work/full.runs"
    : >"$work/week.runs"
    for ((i = 1; i <= repetitions; i++)); do
        local order=(full week)
        ((i % 2)) || order=(week full)
        for run_kind in "${order[@]}"; do
            output=/dev/null
            ((i > 1)) || output=$work/$key-$run_kind.txt
            if [[ $run_kind == full ]]; then
                measure "$output" "$@" >>"$work/full.runs"
            else
                measure "$output" "$@" --since "$since" >>"$work/week.runs"
            fi
        done
    done
    for run_kind in full week; do
        result[$key,$run_kind]=$(awk '{ print $1 }' "$work/$run_kind.runs" | median)
        result[$key,$run_kind,spread]=$(awk '{ print $1 }' "$work/$run_kind.runs" | sort -g |
            awk 'NR == 1 { min = $1 } { max = $1 } END { printf "%.2f-%.2f", min, max }')
    done
    printf '%-28s full %6.2f s (%s), week %6.2f s (%s)\n' "$key" "${result[$key,full]}" \
        "${result[$key,full,spread]}" "${result[$key,week]}" "${result[$key,week,spread]}"
}

# same_reports KEY1 KEY2: the index changed neither report.
same_reports() {
    local run_kind
    for run_kind in full week; do
        if ! cmp -s "$work/$1-$run_kind.txt" "$work/$2-$run_kind.txt"; then
            echo "the $run_kind reports of $1 and $2 differ" >&2
            exit 1
        fi
    done
}

# --- The event log -----------------------------------------------------------
export QUARNEL_TEST_PASSWORD=$mariadb_test_password QUARNEL_TEST_BUFFER_POOL=768M
# The server's sort files go beside its data (TMPDIR), not into a shared /tmp.
mkdir -p "$dir/mariadb-tmp"
if [[ -d $mariadb_dir/data/mysql ]]; then
    TMPDIR=$dir/mariadb-tmp "$root/scripts/mariadb-test-server.sh" resume "$mariadb_dir" >/dev/null
else
    TMPDIR=$dir/mariadb-tmp "$root/scripts/mariadb-test-server.sh" start "$mariadb_dir" >/dev/null
fi
# shellcheck disable=SC1091
source "$mariadb_dir/env"
marker=$mariadb_dir/arena_5m.loaded
generator="$event_games $(sha256sum "$root/scripts/sample-arena.sql" | cut -d' ' -f1)"
if [[ ! -f $marker || $(cat "$marker") != "$generator" ]]; then
    echo "Generating arena_5m ($event_games games)..."
    rm -f "$marker"
    "$root/scripts/mariadb-test-server.sh" load "$mariadb_dir" arena_5m \
        "$root/scripts/sample-arena.sql" "$event_games"
    echo "$generator" >"$marker"
fi
drop_event_index  # left by a benchmark that was cut short
printf '[EventLogSettings]\nDatabase=arena_5m\nUser=root\nPassword=%s\n' "$mariadb_test_password" >"$work/event.ini"
since=$(mysql_root -e "SELECT DATE(MAX(Start_Time)) - INTERVAL 6 DAY FROM vx_game_stats")
week_games=$(mysql_root -e "SELECT COUNT(*) FROM vx_game_stats WHERE Start_Time >= '$since'")
echo "Event log: $(mysql_root -e "SELECT COUNT(*) FROM vx_player_event_log") rows," \
    "$event_games games; the week from $since holds $week_games games"
"$report" --settings "$work/event.ini" >/dev/null  # warms the buffer pool
pairs "event-log server" "$report" --settings "$work/event.ini"
echo "Creating the index on vx_player_event_log (Player_ID, Game_ID)..."
index_start=$SECONDS
mysql_root -e "ALTER TABLE vx_player_event_log ADD INDEX bench_player_game (Player_ID, Game_ID)"
echo "  took $((SECONDS - index_start)) s"
"$report" --settings "$work/event.ini" >/dev/null
pairs "event-log server, index" "$report" --settings "$work/event.ini"
same_reports "event-log server" "event-log server, index"
drop_event_index
"$root/scripts/mariadb-test-server.sh" stop "$mariadb_dir"

# --- The hit table -----------------------------------------------------------
make_hit_sample "$hit_file" "$hit_games"
drop_hit_index
export QUARNEL_TEST_PASSWORD=$firebird_test_password
since=$(echo "SELECT CAST(MAX(Start_Time) AS DATE) - 6 FROM W5Games;" | isql_embedded |
    grep -Eo '[0-9]{4}-[0-9]{2}-[0-9]{2}')
printf '[HitTableSettings]\nDatabase=%s\nUser=SYSDBA\nPassword=%s\n' "$hit_file" "$firebird_test_password" \
    >"$work/hits.ini"
QUARNEL_FIREBIRD_CONF="DefaultDbCachePages = 65536" \
    "$root/scripts/firebird-test-server.sh" start "$firebird_server"
# shellcheck disable=SC1091
source "$firebird_server/env"
host=127.0.0.1/$QUARNEL_FIREBIRD_PORT
server_command=("$report" --protocol firebird-2.0 --host "$host" --settings "$work/hits.ini")
embedded_command=("$report" --protocol firebirdd-2.0 --settings "$work/hits.ini")
echo "Hit table: $hit_games games; the week from $since"
"${server_command[@]}" >/dev/null  # fills the server's page cache
pairs "hit-table server" "${server_command[@]}"
echo "Creating the index on W5Hits (HitOn_ID, Game_ID)..."
index_start=$SECONDS
echo "CREATE INDEX W5Hits_HitOn_Game ON W5Hits (HitOn_ID, Game_ID); COMMIT;" |
    isql-fb -q -bail -user SYSDBA -password "$firebird_test_password" "$host:$hit_file"
echo "  took $((SECONDS - index_start)) s"
"${server_command[@]}" >/dev/null
pairs "hit-table server, index" "${server_command[@]}"
"$root/scripts/firebird-test-server.sh" stop "$firebird_server"
pairs "hit-table embedded, index" "${embedded_command[@]}"
drop_hit_index
pairs "hit-table embedded" "${embedded_command[@]}"
same_reports "hit-table server" "hit-table server, index"
same_reports "hit-table embedded" "hit-table embedded, index"
same_reports "hit-table server" "hit-table embedded"

# --- Figures -----------------------------------------------------------------
echo
echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')"
echo "Wall time, medians of $repetitions runs each (min-max); the reports are the same with and" \
    "without the index."
printf '%-20s %-8s %18s %18s %8s\n' "" index "full run s" "last week s" "week/full"
for family in "event-log server" "hit-table server" "hit-table embedded"; do
    for index in "" ", index"; do
        key=$family$index
        printf '%-20s %-8s %7.2f %10s %7.2f %10s %8s\n' "$family" "$([[ -n $index ]] && echo yes || echo no)" \
            "${result[$key,full]}" "(${result[$key,full,spread]})" "${result[$key,week]}" \
            "(${result[$key,week,spread]})" "$(ratio "${result[$key,week]}" "${result[$key,full]}")"
    done
done
echo "The benchmark took $SECONDS s."

# shellcheck shell=bash
# Sourced by the benchmarks, after they set $root: the build, timing one
# run, medians, and the figures of a pair of programs. These use $work, a
# scratch folder, and fill the associative array `result`.

# bench_options DEFAULT_REPETITIONS ARG...: the benchmarks' command line,
# "[-r REPETITIONS] [DIR]". Sets $repetitions, and $bench_dir to DIR made
# absolute (empty without one); a wrong line prints the usage and exits 2.
bench_options() {
    local OPTIND=1 option
    repetitions=$1
    shift
    while getopts r: option; do
        case $option in
        r) [[ $OPTARG =~ ^[1-9][0-9]*$ ]] || usage; repetitions=$OPTARG ;;
        *) usage ;;
        esac
    done
    shift $((OPTIND - 1))
    [[ $# -le 1 ]] || usage
    bench_dir=${1:+$(realpath -m "$1")}
}

# bench_folders NAME: $dir, the data (the DIR given, kept; else a temporary
# folder, and $keep is 0), and $work, a scratch folder.
bench_folders() {
    if [[ -n $bench_dir ]]; then
        dir=$bench_dir
        keep=1
    else
        dir=$(mktemp -d "/tmp/quarnel-$1.XXXXXX")
        keep=0
    fi
    work=$(mktemp -d "/tmp/quarnel-$1-work.XXXXXX")
}

# shellcheck source=SCRIPTDIR/../scripts/install-common.sh
source "$root/scripts/install-common.sh"
# shellcheck source=SCRIPTDIR/../scripts/test-passwords.sh
source "$root/scripts/test-passwords.sh"

# need_gnu_time: the benchmarks read peak RSS from GNU time.
need_gnu_time() {
    if ! is_installed time; then
        echo "GNU time is needed: apt-get install time" >&2
        exit 1
    fi
}

# build_for_bench BUILD_DIR TARGET: what the project needs and GNU time
# installed, the project built in BUILD_DIR, and the benchmark's TARGET.
build_for_bench() {
    "$root/scripts/setup.sh"
    install_missing time
    BUILD_DIR=$1 "$root/scripts/build.sh"
    # The baselines need the client libraries' development files: say so
    # plainly if they are missing.
    cmake -DQUARNEL_BENCH=ON "$1" >/dev/null
    cmake --build "$1" --target "$2" >/dev/null
}

# --- Measurements ------------------------------------------------------------
# Prints "wall user sys maxrss_kb" for one run of the command, its output
# going to the file OUTPUT. Bash's time gives milliseconds; GNU time adds
# the peak RSS. A run fails unless its status is 0 or one of the numbers in
# $measure_accepts (for --check, which exits 3 when a sensor is dead, 4 when
# one is weak).
measure() {  # OUTPUT COMMAND...
    local TIMEFORMAT='%3R %3U %3S' times rss output=$1 status=0
    shift
    times=$( { time /usr/bin/time -f '%M' -o "$work/rss" "$@" >"$output" 2>"$work/stderr"; } 2>&1 ) \
        || status=$?
    if ((status != 0)) && [[ " ${measure_accepts:-} " != *" $status "* ]]; then
        cat "$work/stderr" >&2
        echo "$1 failed (status $status)" >&2
        exit 1
    fi
    rss=$(tail -n 1 "$work/rss")
    echo "$times $rss"
}

median() {
    sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# record_figures KEY: the medians of $work/report.runs and $work/raw.runs
# (lines of "wall user sys maxrss_kb", the pairs in the same order) under
# result[...,KEY,...], with $runs_wanted as the number of runs.
record_figures() {
    local key=$1 program runs
    # Each pair ran back to back under the same load from the rest of the machine.
    result[paired,$key]=$(paste -d' ' "$work/report.runs" "$work/raw.runs" |
        awk '{ print $1 / $5 }' | median)
    result[runs,$key]=$runs_wanted
    for program in report raw; do
        runs=$work/$program.runs
        result[$program,$key,wall]=$(awk '{ print $1 }' "$runs" | median)
        result[$program,$key,spread]=$(sort -g "$runs" | awk 'NR == 1 { min = $1 } { max = $1 }
            END { printf "%.3f-%.3f", min, max }')
        result[$program,$key,cpu]=$(awk '{ print $2 + $3 }' "$runs" | median)
        result[$program,$key,rss]=$(awk '{ print $4 / 1024 }' "$runs" | median)
    done
}

# --- Figures -----------------------------------------------------------------
verdict() {  # value limit
    awk -v v="$1" -v l="$2" 'BEGIN { print (v <= l) ? "met" : "MISSED" }'
}
ratio() {
    awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'
}

# --- Findings outputs ----------------------------------------------------------
# findings_figures KEY REPORT_COMMAND...: the plain text run against the same
# run with each output of $findings_variants (default: json, csv and digest),
# $runs_wanted pairs each, back to back in alternating order. Prints each
# variant's medians and ratios to the plain run, and keeps them under
# result[...,VARIANT,KEY,...] (the plain run's as the "raw" program), with
# the paired CPU ratios' median and spread under result[cpu,VARIANT,KEY].
findings_figures() {
    local key=$1 variant i k measure_accepts
    shift
    local -a extra
    for variant in ${findings_variants:-json csv digest}; do
        measure_accepts=
        case $variant in
        json | csv) extra=(--format "$variant") ;;
        digest) extra=(--digest) ;;
        # 3 or 4: a sensor is dead or weak.
        check) extra=(--check) measure_accepts="3 4" ;;
        *) echo "unknown findings output $variant" >&2; exit 1 ;;
        esac
        : >"$work/report.runs"
        : >"$work/raw.runs"
        for ((i = 1; i <= runs_wanted; i++)); do
            if ((i % 2)); then
                measure /dev/null "$@" "${extra[@]}" >>"$work/report.runs"
                measure /dev/null "$@" >>"$work/raw.runs"
            else
                measure /dev/null "$@" >>"$work/raw.runs"
                measure /dev/null "$@" "${extra[@]}" >>"$work/report.runs"
            fi
        done
        k=$variant,$key
        record_figures "$k"
        # Client CPU is what load disturbs least: each pair's ratio, their
        # median and their spread.
        result[cpu,$k]=$(paste -d' ' "$work/report.runs" "$work/raw.runs" |
            awk '{ print ($2 + $3) / ($6 + $7) }' | sort -g |
            awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
                printf "%.3f (%.3f-%.3f)", m, v[1], v[NR] }')
        echo "$key ${extra[*]}: wall $(printf %.3f "${result[report,$k,wall]}") s against" \
            "$(printf %.3f "${result[raw,$k,wall]}") s plain (ratio" \
            "$(ratio "${result[report,$k,wall]}" "${result[raw,$k,wall]}"), median of paired" \
            "ratios $(printf %.3f "${result[paired,$k]}"); target <= 1.03), CPU" \
            "$(printf %.3f "${result[report,$k,cpu]}") s against $(printf %.3f "${result[raw,$k,cpu]}") s" \
            "(ratio $(ratio "${result[report,$k,cpu]}" "${result[raw,$k,cpu]}"), paired" \
            "${result[cpu,$k]}), peak RSS" \
            "$(printf %.1f "${result[report,$k,rss]}") MB against $(printf %.1f "${result[raw,$k,rss]}") MB"
    done
}

# --- Samples -----------------------------------------------------------------
# make_hit_sample FILE GAMES: the sample hit table of GAMES games in FILE
# (Firebird, through isql-fb's embedded engine: FIREBIRD_LOCK must point at
# a folder of ours), unless FILE was made by this very generator. Logs to
# $work/generate.log.
make_hit_sample() {
    local file=$1 games=$2 marker=${1%.fdb}.loaded hash
    hash=$(sha256sum "$root/scripts/sample-hit-table.sql" | cut -d' ' -f1)
    if [[ -f $file && -f $marker && $(cat "$marker") == "$games $hash" ]]; then
        return
    fi
    echo "Generating $file ($games games)..."
    rm -f "$marker" "$file" "$file.partial"
    echo "CREATE DATABASE '$file.partial' PAGE_SIZE 8192 DEFAULT CHARACTER SET UTF8;" |
        isql-fb -q -bail -user SYSDBA
    # A sample to throw away if the machine stops: no synchronous writes.
    gfix -write async -user SYSDBA "$file.partial"
    # Fresh index statistics, as a database in use has them; the linger
    # keeps the server's page cache between the runs.
    {
        echo "CONNECT '$file.partial';"
        echo "SELECT RDB\$SET_CONTEXT('USER_SESSION', 'SAMPLE_GAMES', $games) FROM RDB\$DATABASE;"
        cat "$root/scripts/sample-hit-table.sql"
        echo "SET STATISTICS INDEX W5Hits_HitOn; SET STATISTICS INDEX RDB\$PRIMARY1;"
        echo "ALTER DATABASE SET LINGER TO 3600; COMMIT;"
    } | isql-fb -q -bail -user SYSDBA >"$work/generate.log" 2>&1 \
        || { cat "$work/generate.log" >&2; exit 1; }
    mv "$file.partial" "$file"
    echo "$games $hash" >"$marker"
}

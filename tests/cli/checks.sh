# shellcheck shell=bash
# Sourced by the test scripts: `check NAME COMMAND...` records a failure
# instead of stopping, `checks_done` reports the count and fails if any did.
failures=0
passed=0

check() {
    local name=$1
    shift
    if "$@"; then
        passed=$((passed + 1))
    else
        echo "FAILED: $name" >&2
        failures=$((failures + 1))
    fi
}

checks_done() {
    echo "$passed passed, $failures failed"
    [[ $failures -eq 0 ]]
}

# run_report NAME ARGS...: $report with ARGS, its stdout in $work/NAME.out,
# stderr in NAME.err and exit status in NAME.status; status_of NAME reads it.
run_report() {
    local name=$1
    shift
    local status=0
    "$report" "$@" >"$work/$name.out" 2>"$work/$name.err" || status=$?
    echo "$status" >"$work/$name.status"
}
status_of() { cat "$work/$1.status"; }

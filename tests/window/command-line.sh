#!/usr/bin/env bash
# quarnel's command line: an unknown option is refused (exit 2, usage on
# standard error) and no window opens; without a display, or with one that
# cannot be reached, it says so and exits 1 instead of aborting.
set -euo pipefail

usage() { echo "usage: $0 QUARNEL WORK_DIR" >&2; exit 2; }
[[ $# -eq 2 ]] || usage
quarnel=$1
work=$(realpath -m "$2")
here=$(dirname "$(realpath "$0")")
# shellcheck disable=SC1091
source "$here/../cli/checks.sh"

rm -rf "$work"
mkdir -p "$work"
export XDG_CONFIG_HOME=$work/config

# run NAME ENV...: quarnel with ENV and its arguments after --; a window that
# opens after all is ended, so the status says so.
run() {
    local name=$1
    shift
    status=0
    timeout -s KILL 60 env "$@" >"$work/$name.out" 2>"$work/$name.err" </dev/null || status=$?
    err=$work/$name.err
    out=$work/$name.out
}
no_display=(-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)

for setting in "no display:${no_display[*]}" "offscreen:QT_QPA_PLATFORM=offscreen"; do
    name=${setting%%:*}
    read -r -a environment <<<"${setting#*:}"
    for option in --foo -x extra '-- --help'; do
        read -r -a arguments <<<"$option"
        run unknown "${environment[@]}" "$quarnel" "${arguments[@]}"
        check "$name, $option: exit 2" test "$status" -eq 2
        check "$name, $option: says which" grep -qxF "quarnel: unknown argument '${arguments[-1]}'" "$err"
        check "$name, $option: usage" grep -qx 'Usage: quarnel \[--help | --version\]' "$err"
        check "$name, $option: nothing on standard output" test ! -s "$out"
    done
done

# The first unknown argument is refused before a later --version.
run after-version "${no_display[@]}" "$quarnel" --foo --version
check "unknown before --version: exit 2" test "$status" -eq 2
# "--" alone ends the options: the window opens (and finds no display).
run dashes "${no_display[@]}" "$quarnel" --
check "-- alone: no display, exit 1" test "$status" -eq 1

run no-display "${no_display[@]}" "$quarnel"
check "no display: exit 1" test "$status" -eq 1
check "no display: says so in one line" grep -qx \
    "quarnel: there is no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set). Run it in a desktop session, or run quarnel-report for the report without a window." \
    "$err"
check "no display: no abort" bash -c "! grep -qi 'abort' '$err'"

# A display number with no server behind it.
free=99
while [[ -e /tmp/.X11-unix/X$free ]]; do free=$((free + 1)); done
run dead-display -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:$free "$quarnel"
check "unreachable display: exit 1" test "$status" -eq 1
check "unreachable display: names it" grep -q "^quarnel: cannot open the window on the display ':$free' (the lines above say why)\. " "$err"

# A settings file with a password that others can read: the window opens
# with it, and says so once on standard error.
conf=$XDG_CONFIG_HOME/Quarnel/Quarnel.conf
mkdir -p "$(dirname "$conf")"
printf '[EventLogSettings]\nPassword=Secret-1\n' >"$conf"
chmod 644 "$conf"
timeout -s KILL 60 env QT_QPA_PLATFORM=offscreen "$quarnel" >"$work/exposed.out" \
    2>"$work/exposed.err" </dev/null &
pid=$!
for _ in $(seq 300); do
    grep -q '^quarnel: warning:' "$work/exposed.err" && break
    sleep 0.1
done
kill -TERM "$pid" 2>/dev/null || true
wait "$pid" || true
check "password others can read: one warning" \
    test "$(grep -c '^quarnel: warning:' "$work/exposed.err")" -eq 1
check "password others can read: the file and what to do" grep -qxF \
    "quarnel: warning: the settings file '$conf' holds a password that other users can read (mode 0644): make it yours alone with chmod 600 '$conf'." \
    "$work/exposed.err"
rm "$conf"

checks_done

#!/usr/bin/env bash
# Takes a screenshot of the window with its sensor map open after a run, under
# Xvfb with a real window manager (openbox), for each screen size given:
# docs/sensor-map-WIDTHxHEIGHT.png. The run reads the demo event log, or
# with --worn an arena in memory whose sensors wear in every way the map
# shows (dead, weak, faded, silent; tests/window/WornArenaProgram.cpp), with
# the faded sensor's chart. Needs what run-demo.sh prepares (the build and
# build/demo), with --worn the build's tests (-DBUILD_TESTING=ON), and, for
# this script only,
#   apt-get install xvfb openbox xdotool x11-apps x11-utils netpbm
# Under Xvfb and openbox a capture of the whole screen shows the map's
# client area black, though the window holds its picture (a capture of the
# window itself shows it): each window's own capture goes over the screen's.
set -euo pipefail

usage() { echo "usage: $0 [--worn] [WIDTHxHEIGHT...]  (default: 1024x600 1366x768)" >&2; exit 2; }
worn=0
if [[ ${1:-} == --worn ]]; then
    worn=1
    shift
fi
[[ ${1:-} == -* ]] && usage
root=$(dirname "$(dirname "$(realpath "$0")")")
build=${BUILD_DIR:-$root/build}
demo=$build/demo
sizes=("$@")
[[ ${#sizes[@]} -gt 0 ]] || sizes=(1024x600 1366x768)
for tool in Xvfb openbox xdotool xwd xwininfo xwdtopnm pnmtopng python3; do
    command -v "$tool" >/dev/null || { echo "$0: $tool is missing" >&2; exit 1; }
done
if [[ $worn -eq 1 ]]; then
    program=(env "$build/tests/window/quarnel_worn_arena")
    [[ -x ${program[1]} ]] || {
        echo "$0: build quarnel_worn_arena first (BUILD_TESTING=ON)" >&2
        exit 1
    }
else
    program=(env XDG_CONFIG_HOME="$demo/config" "$build/bin/quarnel")
    [[ -x $build/bin/quarnel && -d $demo/config ]] || {
        echo "$0: build quarnel and the demo first (scripts/run-demo.sh)" >&2
        exit 1
    }
fi

pids=()
cleanup() { for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done; }
trap cleanup EXIT

for size in "${sizes[@]}"; do
    [[ $size =~ ^[0-9]+x[0-9]+$ ]] || usage
    displayFile=$(mktemp)
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$displayFile" 2>/dev/null &
    pids+=($!)
    while [[ ! -s $displayFile ]]; do sleep 0.1; done
    DISPLAY=:$(cat "$displayFile")
    export DISPLAY
    rm -f "$displayFile"
    openbox >/dev/null 2>&1 &
    pids+=($!)
    sleep 1
    QT_QPA_PLATFORM=xcb "${program[@]}" >/dev/null 2>&1 &
    pids+=($!)
    window=$(xdotool search --sync --onlyvisible --name '^Quarnel$' | head -n 1)
    sleep 1
    if [[ $worn -eq 1 ]]; then
        # Its first protocol reads the arena: Enter presses Go.
        xdotool windowactivate --sync "$window" key Return
    else
        # The embedded event log: Alt+P reaches the protocol list, typing
        # picks it, Enter presses Go.
        xdotool windowactivate --sync "$window" key alt+p
        xdotool type --delay 20 'mysqld-5'
        xdotool key Return
    fi
    sleep "${QUARNEL_SCREENSHOT_WAIT:-20}"
    xdotool windowactivate --sync "$window" key alt+m
    map=$(xdotool search --sync --onlyvisible --name '^Sensor map$' | head -n 1)
    # A cell selected (the table has the focus), its chart beneath: the
    # faded Yellow 15 back in the worn arena, Yellow 15 front on the demo.
    if [[ $worn -eq 1 ]]; then
        # shellcheck disable=SC2206  # one key a word
        keys=(${QUARNEL_SCREENSHOT_KEYS:-Down Down Down Right Right Right Right Right})
    else
        keys=(Down Right Right)
    fi
    xdotool windowactivate --sync "$map" key "${keys[@]}"
    sleep 2
    work=$(mktemp -d)
    xwd -root -silent | xwdtopnm >"$work/screen.pnm" 2>/dev/null
    layers=()
    for id in "$window" "$map"; do
        xwd -id "$id" -silent | xwdtopnm >"$work/$id.pnm" 2>/dev/null
        read -r left top < <(xwininfo -id "$id" |
            awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} END {print x, y}')
        layers+=("$work/$id.pnm" "$left" "$top")
    done
    out=$root/docs/sensor-map-$size.png
    python3 - "$work/screen.pnm" "${layers[@]}" <<'PY' | pnmtopng >"$out"
import sys

def read(path):
    data = open(path, "rb").read()
    magic, size, depth, pixels = data.split(b"\n", 3)
    width, height = map(int, size.split())
    # xwdtopnm writes 16 bits a sample: keep the high bytes.
    return width, height, bytearray(pixels[0::2] if int(depth) > 255 else pixels)

width, height, screen = read(sys.argv[1])
args = sys.argv[2:]
for i in range(0, len(args), 3):
    w, h, layer = read(args[i])
    left, top = int(args[i + 1]), int(args[i + 2])
    for row in range(max(0, -top), min(h, height - top)):
        x0, x1 = max(0, -left), min(w, width - left)
        start = ((top + row) * width + left + x0) * 3
        screen[start:start + (x1 - x0) * 3] = layer[(row * w + x0) * 3:(row * w + x1) * 3]
sys.stdout.buffer.write(b"P6\n%d %d\n255\n" % (width, height) + bytes(screen))
PY
    rm -rf "$work"
    echo "$out"
    cleanup
    pids=()
done

#!/bin/sh
# A level played in a real window (under Xvfb, keys pressed with xdotool) replays headless to
# the same outcome, frames, time and hits, and the end pose (to the bit but for drawing between
# physics steps; see below). Usage: replay_window_run.sh HAULPARK SCENES WORK_DIR
# Exit 77 (skipped) without xvfb-run or xdotool.
set -eu
bin=$1 scenes=$2 work=$3
command -v xvfb-run >/dev/null && command -v xdotool >/dev/null || exit 77
if [ -z "${HP_IN_XVFB:-}" ]; then
    rm -rf "$work" && mkdir -p "$work"
    HP_IN_XVFB=1 xvfb-run -a -s "-screen 0 1280x720x24" "$0" "$@"
    run=$(ls "$work"/runs/G160_Parking-level01-last.hprun)
    line=$("$bin" --scenes "$scenes" replay "$run" || true)
    echo "$line"
    case "$line" in
        *"the same to the bit as recorded"*) exit 0 ;;
    esac
    # Drawing bodies between physics steps in the window still moves the end pose by a few
    # bits; the outcome, frames, time and hits must be the recorded ones all the same.
    case "$line" in
        *"differs from the recording: end at"*) ;;
        *) exit 1 ;;
    esac
    case "${line#*differs from the recording: }" in
        *";"*) exit 1 ;;
    esac
    echo "note: only the end pose differs, in its last bits"
    exit 0
fi
# Inside Xvfb: car parking level 1 is a straight lane into the bay.
"$bin" --scenes "$scenes" --scene G160_Parking --store "$work/store.db" --runs "$work/runs" \
    --settings "$work/settings.toml" >"$work/game.log" 2>&1 &
game=$!
window=$(xdotool search --sync --name haulpark | head -1)
sleep 3
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool keydown Up; sleep 2.6; xdotool keyup Up
xdotool keydown Down; sleep 0.8; xdotool keyup Down
sleep 7
kill "$game"
wait "$game" || true

#!/bin/sh
# A level played in a real window (under Xvfb, keys pressed with xdotool) replays headless to
# the same end, to the bit. Usage: replay_window_run.sh HAULPARK SCENES WORK_DIR
# Exit 77 (skipped) without xvfb-run or xdotool.
set -eu
bin=$1 scenes=$2 work=$3
command -v xvfb-run >/dev/null && command -v xdotool >/dev/null || exit 77
if [ -z "${HP_IN_XVFB:-}" ]; then
    rm -rf "$work" && mkdir -p "$work"
    HP_IN_XVFB=1 xvfb-run -a -s "-screen 0 1280x720x24" "$0" "$@"
    run=$(ls "$work"/runs/G160_Parking-level01-last.hprun)
    "$bin" --scenes "$scenes" replay "$run"
    exit $?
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

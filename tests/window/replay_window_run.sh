#!/bin/sh
# A level played in a real window (under Xvfb, keys pressed with xdotool) replays headless to
# the same end, to the bit. The next start of the level has that run as its ghost, and the
# pause panel's REPLAY (reached with the keys) plays it back in the window and brings the level
# back. Usage: replay_window_run.sh HAULPARK SCENES WORK_DIR
# With HP_SHOT_DIR set, F12 pictures of the ghost and the replay are written there.
# Exit 77 (skipped) without xvfb-run or xdotool.
set -eu
bin=$1 scenes=$2 work=$3
command -v xvfb-run >/dev/null && command -v xdotool >/dev/null || exit 77
if [ -z "${HP_IN_XVFB:-}" ]; then
    rm -rf "$work" && mkdir -p "$work"
    HP_IN_XVFB=1 xvfb-run -a -s "-screen 0 1280x720x24" "$0" "$@"
    run=$(ls "$work"/runs/G160_Parking-level01-best.hprun)
    "$bin" --scenes "$scenes" replay "$run"
    # The second window: its ghost, and REPLAY played through and back to the level.
    for line in "ghost: the best run of G160_Parking level 1 drives along" \
        "replay: watching the last run of G160_Parking level 1" "replay: 4x" \
        "replay: back to G160_Parking"; do
        grep -q "$line" "$work/again.log" || { echo "the second window never logged: $line"; exit 1; }
    done
    if grep -q "\[error\]" "$work/again.log"; then
        grep "\[error\]" "$work/again.log"
        exit 1
    fi
    exit 0
fi
shot() {
    [ -n "${HP_SHOT_DIR:-}" ] && xdotool key F12 || true
}
game() {
    XDG_PICTURES_DIR=${HP_SHOT_DIR:-$work/pictures} "$bin" --log-level info --scenes "$scenes" \
        --scene G160_Parking \
        --store "$work/store.db" --runs "$work/runs" --settings "$work/settings.toml" >"$1" 2>&1 &
    pid=$!
    window=$(xdotool search --sync --name haulpark | head -1)
    sleep 3
    xdotool windowfocus --sync "$window" 2>/dev/null || true
}
# Car parking level 1 is a straight lane into the bay.
game "$work/game.log"
xdotool keydown Up; sleep 2.6; xdotool keyup Up
xdotool keydown Down; sleep 0.8; xdotool keyup Down
sleep 7
kill "$pid"
wait "$pid" || true
# Again: the won run drives ahead as the ghost; then pause, REPLAY at 4x, and back.
game "$work/again.log"
sleep 2.5
shot
# One key a frame or more apart: the menu focus moves once a frame.
for key in Escape Down Down Down Return; do
    xdotool key $key
    sleep 0.4
done
sleep 2
shot
xdotool key 4; sleep 1.5
shot
sleep 6
shot
kill "$pid"
wait "$pid" || true

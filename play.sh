#!/usr/bin/env bash
# Plays haulpark: installs what is missing, builds, then opens the game. Without a display it
# runs the headless demo and prints what happened. Extra arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target haulpark
bin=build/release/haulpark
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ "${HAULPARK_HEADLESS:-0}" != 1 ]; then
  exec "$bin" "$@"
fi
echo "no display: running the headless demo"
exec "$bin" --headless --frames 600 "$@"

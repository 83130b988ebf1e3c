#!/usr/bin/env bash
# Plays haulpark: installs what is missing, builds, then opens the game. Without a display the
# driver bot plays level 1 of every mode it can and prints what happened. Extra arguments go
# to the game (a subcommand such as `run FILE.hps` is passed through as it is); `./play.sh web`
# builds and serves the browser version instead (scripts/web.sh).
set -euo pipefail
cd "$(dirname "$0")"
# `./play.sh web [--port N] [--build-only] [--figures]`: the browser build, served locally.
if [ "${1:-}" = web ]; then
  shift
  exec scripts/web.sh "$@"
fi
scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target haulpark
bin=build/release/haulpark
case "${1:-}" in
  run | check-scenes | autoplay | demo) exec "$bin" "$@" ;;
esac
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ "${HAULPARK_HEADLESS:-0}" != 1 ]; then
  exec "$bin" "$@"
fi
echo "no display: the driver bot plays the first level of each mode"
exec "$bin" demo "$@"

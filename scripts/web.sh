#!/usr/bin/env bash
# The browser build. Installs what is missing (scripts/web_deps.sh), makes the scenes, the
# driver bot's runs and pictures with a desktop release build, builds the site into build/web/site/ and serves it.
#   scripts/web.sh [--build-only] [--port N] [--figures]
# --build-only builds and exits; --figures builds, then prints download size, time to the
# first frame, frame times and memory (tests/web/figures.mjs); otherwise the site is served
# on http://127.0.0.1:8080/ (or --port N) until Ctrl-C.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=serve
port=8080
while [ $# -gt 0 ]; do
  case "$1" in
    --build-only) mode=build ;;
    --figures) mode=figures ;;
    --port) port="${2:?--port needs a number}"; shift ;;
    *) echo "web.sh: unknown argument '$1' (known: --build-only, --port N, --figures)" >&2; exit 2 ;;
  esac
  shift
done
case "$port" in '' | *[!0-9]*) echo "web.sh: --port needs a number, not '$port'" >&2; exit 2 ;; esac

scripts/deps.sh
scripts/web_deps.sh
jobs="${HP_WEB_JOBS:-$(nproc)}"
cmake --preset release >/dev/null
cmake --build --preset release --target hp_scenes hp_bot_runs hp_ad_pictures hp_mode_pictures -j "$jobs" >/dev/null
cmake --preset web >/dev/null
cmake --build --preset web -j "$jobs"
echo "web site: build/web/site/"
case "$mode" in
  build) exit 0 ;;
  figures)
    # A store with every car-parking level open, for the late level's frame times.
    cmake --build --preset release --target haulpark -j "$jobs" >/dev/null
    store=build/web/figures
    rm -rf "$store" && mkdir -p "$store"
    printf 'store set ConsentAd 1\nstore set UnlockedLevelsParking 50\nexpect store UnlockedLevelsParking == 50\n' >"$store/open.hps"
    build/release/haulpark run --store "$store/progress.db" "$store/open.hps" >/dev/null
    exec node tests/web/figures.mjs build/web/site "$store/progress.db" ;;
esac
exec node web/serve.mjs build/web/site --port "$port"

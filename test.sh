#!/usr/bin/env bash
# Runs every test: installs what is missing, builds with warnings as errors (and the browser
# build's site, scripts/web.sh), runs ctest (labels unit, scenes, scenario, autoplay, web).
# Extra arguments go to ctest, e.g. -L unit.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev
scripts/web.sh --build-only
ctest --preset dev -j "$(nproc)" "$@"

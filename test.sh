#!/usr/bin/env bash
# Runs every test: installs what is missing, builds with warnings as errors, runs ctest
# (labels unit, scenes, scenario, autoplay). Extra arguments go to ctest, e.g. -L unit.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev
ctest --preset dev -j "$(nproc)" "$@"

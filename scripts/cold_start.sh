#!/usr/bin/env bash
# A cold process start, timed from outside the process: `haulpark --version`, and the largest
# built scene's first headless frame, each run RUNS times in turn; the wall time's minimum,
# median and maximum in ms, and the shared libraries the executable loads at start.
#   scripts/cold_start.sh [BUILD_DIR] [RUNS]        (defaults: build/release, 10)
# Shared machines are noisy: compare medians, and run an A/B in turn rather than one after
# the other.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/release}"
runs="${2:-10}"
case "$runs" in '' | *[!0-9]*) echo "cold_start.sh: RUNS must be a number, not '$runs'" >&2; exit 2 ;; esac
bin="$build/haulpark"
[ -x "$bin" ] || { echo "cold_start.sh: no $bin (build it first)" >&2; exit 2; }
scene=$(ls -S "$build"/scenes/*.scene.json | head -n 1)
scene=$(basename "$scene" .scene.json)

# Wall ms of one run, from the shell's own clock (no process of its own around the run).
wall_ms() {
  local start=$EPOCHREALTIME
  "$@" >/dev/null 2>&1
  local end=$EPOCHREALTIME
  echo $(( (${end/./} - ${start/./}) / 1000 ))
}
summary() {  # min median max of the numbers on stdin
  sort -n | awk '{ v[NR] = $1 } END { printf "%d / %d / %d ms", v[1], v[int((NR + 1) / 2)], v[NR] }'
}

"$bin" --headless --frames 1 --scene "$scene" >/dev/null  # warm the file cache
version=() first=()
for _ in $(seq "$runs"); do
  version+=("$(wall_ms "$bin" --version)")
  first+=("$(wall_ms "$bin" --headless --frames 1 --scene "$scene")")
done
echo "cold start, $runs runs each, wall min / median / max:"
echo "  --version:                        $(printf '%s\n' "${version[@]}" | summary)"
echo "  first headless frame of $scene: $(printf '%s\n' "${first[@]}" | summary)"
echo "  shared libraries loaded at start: $(LD_TRACE_LOADED_OBJECTS=1 "$bin" | wc -l)"

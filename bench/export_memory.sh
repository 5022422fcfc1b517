#!/usr/bin/env bash
# The export's peak memory: torvane-tool export of the demo sequence (2 s of it, the scene) to
# MP4, WebM and GIF at several scales, each run REPS times; prints the median peak resident size
# (GNU time's %M) and the median wall time, with the picture size and the memory per picture
# (the peak above the same format's scale-1 peak, divided by one 32-bit picture).
# Usage: bench/export_memory.sh TORVANE_TOOL [REPS] [SCRATCH_DIR]
set -euo pipefail
tool=$(realpath "${1:?usage: export_memory.sh TORVANE_TOOL [REPS] [SCRATCH_DIR]}")
reps=${2:-3}
scratch=${3:-$(mktemp -d)}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
cd "$source_dir/resources/demo"

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf "%-5s %5s %10s %12s %9s %18s\n" format scale size "peak MB" "wall s" "above scale 1"
for run in mp4:1 mp4:4 mp4:12 webm:1 webm:4 webm:12 gif:1 gif:4 gif:12 gif:16; do
  format=${run%:*}
  scale=${run#*:}
  peaks=() walls=() size=
  for ((i = 0; i < reps; ++i)); do
    out=$( { /usr/bin/time -f "TIME %e %M" "$tool" export --force --scale "$scale" --seconds 2 \
             torvane.img plasma.img ball.img melody.avi -o "$scratch/memory.$format"; } 2>&1 )
    read -r _ wall kb <<<"$(grep '^TIME' <<<"$out")"
    size=$(grep '^frames' <<<"$out" | awk '{ print $6 }')
    peaks+=("$kb") walls+=("$wall")
  done
  peak=$(printf "%s\n" "${peaks[@]}" | median)
  wall=$(printf "%s\n" "${walls[@]}" | median)
  [[ $scale == 1 ]] && base=$peak
  pictures=$(awk -v p="$peak" -v b="$base" -v s="$size" 'BEGIN {
    split(s, d, "x"); printf "%.1f pictures", (p - b) * 1024 / (d[1] * d[2] * 4) }')
  printf "%-5s %5s %10s %12.1f %9.2f %18s\n" "$format" "$scale" "$size" "$(awk -v p="$peak" 'BEGIN { print p / 1024 }')" \
    "$wall" "$pictures"
done
rm -f "$scratch"/memory.*

#!/usr/bin/env bash
# The video export against FFmpeg: torvane-tool export of the demo sequence as a 1280 x 800 scene
# MP4, in seconds of video per second of work, next to ffmpeg encoding the same number of raw
# frames of that size (the export's own pictures, 32-bit like ours) with the same encoder settings
# (libx264 -preset veryfast -crf 18, each picture encoded as it comes: no B-frames, no look-ahead,
# two threads within a picture; yuv420p). Both wall time and CPU time (user + system).
# Usage: bench/export_vs_ffmpeg.sh BUILD_DIR [SCRATCH_DIR]
set -euo pipefail
build=$(cd "${1:?usage: export_vs_ffmpeg.sh BUILD_DIR [SCRATCH_DIR]}" && pwd)
scratch=${2:-$(mktemp -d)}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
trap 'rm -f "$scratch/raw.bgr0"' EXIT

cd "$source_dir/resources/demo"
ours=$( { /usr/bin/time -f "TIME %e %U %S" "$build/tools/torvane-tool" export --force \
          torvane.img plasma.img ball.img melody.avi -o "$scratch/ours.mp4"; } 2>&1 )
line=$(grep '^frames' <<<"$ours")
read -r _ frames _ seconds _ size _ video _ audio <<<"$line"
read -r _ our_wall our_user our_sys <<<"$(grep '^TIME' <<<"$ours")"

ffmpeg -v error -y -i "$scratch/ours.mp4" -f rawvideo -pix_fmt bgr0 "$scratch/raw.bgr0"
ref=$( { /usr/bin/time -f "TIME %e %U %S" ffmpeg -v error -y -f rawvideo -pix_fmt bgr0 \
         -s "$size" -framerate 50 -i "$scratch/raw.bgr0" -frames:v "$frames" -c:v libx264 \
         -preset veryfast -crf 18 -threads 2 \
         -x264-params bframes=0:rc-lookahead=0:sync-lookahead=0:sliced-threads=1 \
         -pix_fmt yuv420p -an "$scratch/ref.mp4"; } 2>&1 )
read -r _ ref_wall ref_user ref_sys <<<"$(grep '^TIME' <<<"$ref")"

awk -v f="$frames" -v s="$seconds" -v size="$size" -v v="$video" -v a="$audio" \
    -v ow="$our_wall" -v ou="$our_user" -v os="$our_sys" \
    -v rw="$ref_wall" -v ru="$ref_user" -v rs="$ref_sys" 'BEGIN {
  oc = ou + os; rc = ru + rs
  printf "export: %d frames, %.2f s of video, %s, video %s audio %s\n", f, s, size, v, a
  printf "ours:   wall %.2f s = %.2f s of video per s; cpu %.2f s = %.2f per cpu s\n", ow, s/ow, oc, s/oc
  printf "ffmpeg: wall %.2f s = %.2f s of video per s; cpu %.2f s = %.2f per cpu s\n", rw, s/rw, rc, s/rc
  printf "ratio ours/ffmpeg: wall %.2f, cpu %.2f (goal >= 0.8)\n", rw/ow, rc/oc
}'

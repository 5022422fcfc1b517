#!/usr/bin/env bash
# The video export against FFmpeg: torvane-tool export of the demo sequence as a 1280 x 800 scene
# MP4, next to ffmpeg encoding the same number of raw frames of that size (the export's own
# pictures, 32-bit like ours) with the same encoder settings (libx264 -preset veryfast -crf 18,
# each picture encoded as it comes: no B-frames, no look-ahead, two threads within a picture;
# yuv420p). Pairs in alternating order; wall and CPU time (user + system).
# Usage: bench/export_vs_ffmpeg.sh TORVANE_TOOL [PAIRS=5] [SCRATCH_DIR]
set -euo pipefail
tool=$(realpath "${1:?usage: export_vs_ffmpeg.sh TORVANE_TOOL [PAIRS] [SCRATCH_DIR]}")
pairs=${2:-5}
scratch=${3:-$(mktemp -d)}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
source "$source_dir/bench/pairs.sh"
trap 'rm -f "$scratch/raw.bgr0"' EXIT

cd "$source_dir/resources/demo"
ours="'$tool' export --force torvane.img plasma.img ball.img melody.avi -o '$scratch/ours.mp4'"
line=$(bash -c "$ours" | grep '^frames')
read -r _ frames _ seconds _ size _ video _ audio <<<"$line"
echo "export: $frames frames, $seconds s of video, $size, video $video audio $audio"
ffmpeg -nostdin -v error -y -i "$scratch/ours.mp4" -f rawvideo -pix_fmt bgr0 "$scratch/raw.bgr0"
reference="ffmpeg -nostdin -v error -y -f rawvideo -pix_fmt bgr0 -s $size -framerate 50 \
  -i '$scratch/raw.bgr0' -frames:v $frames -c:v libx264 -preset veryfast -crf 18 -threads 2 \
  -x264-params bframes=0:rc-lookahead=0:sync-lookahead=0:sliced-threads=1 -pix_fmt yuv420p -an \
  '$scratch/ref.mp4'"
run_pairs "$pairs" "$ours" "$reference"

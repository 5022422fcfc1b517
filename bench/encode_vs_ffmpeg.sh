#!/usr/bin/env bash
# torvane-tool encode against FFmpeg on the same work: 30 s of 1280x720 H.264 with B-frames (as
# `ffmpeg -f lavfi -i testsrc2=size=1280x720:rate=30 -t 30` writes it) made into an IMG movie
# (which includes the check lines of the made movie), against ffmpeg decoding it and scaling it to
# the panel's 64x40 (-vf scale=64:40:flags=area -f null). Pairs in alternating order.
# Usage: bench/encode_vs_ffmpeg.sh TORVANE_TOOL [PAIRS=5] [SCRATCH_DIR]
set -euo pipefail
tool=$(realpath "${1:?usage: encode_vs_ffmpeg.sh TORVANE_TOOL [PAIRS] [SCRATCH_DIR]}")
pairs=${2:-5}
scratch=${3:-$(mktemp -d)}
source "$(dirname "$0")/pairs.sh"

video=$scratch/x.mp4
[ -s "$video" ] || ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=1280x720:rate=30 -t 30 \
  "$video"
run_pairs "$pairs" "'$tool' encode --force '$video' -o '$scratch/x.img'" \
  "ffmpeg -nostdin -v error -i '$video' -vf scale=64:40:flags=area -f null -"

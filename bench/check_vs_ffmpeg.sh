#!/usr/bin/env bash
# torvane-tool check of a 60 s 1280x720 MPEG-4 AVI side by side with its floor, FFmpeg decoding
# the same file and converting every picture to 16-bit RGB at the panel's 64 x 40; with a second
# tool (an older build), that tool's check against ours as well; and ours at both rates against
# ours at one. Pairs run one after the other, the order alternating (A B, B A, ...); each pair
# gives a ratio of CPU time (user + system) and of wall time; the script prints the median and
# the spread (lowest, highest) of the ratios.
# Usage: bench/check_vs_ffmpeg.sh BUILD_DIR [PAIRS] [OLD_TOOL] [AVI]
#   without AVI it makes one with ffmpeg's test source (and reuses it in the scratch folder)
set -euo pipefail
build=$(cd "${1:?usage: check_vs_ffmpeg.sh BUILD_DIR [PAIRS] [OLD_TOOL] [AVI]}" && pwd)
pairs=${2:-5}
old=${3:-}
tool="$build/tools/torvane-tool"
scratch=${SCRATCH:-${TMPDIR:-/tmp}/torvane-check-bench}
mkdir -p "$scratch"
avi=${4:-$scratch/testsrc2-720p-60s.avi}
if [ ! -s "$avi" ]; then
  ffmpeg -v error -y -f lavfi -i testsrc2=size=1280x720:rate=30 -t 60 -c:v mpeg4 "$avi"
fi

# Runs a command; prints "wall cpu".
timed() {
  /usr/bin/time -o "$scratch/time.txt" -f "TIME %e %U %S" "$@" >/dev/null 2>&1 || true
  awk '/^TIME/ { printf "%s %.3f\n", $2, $3 + $4 }' "$scratch/time.txt"
}

# pair NAME_A NAME_B -- command A -- command B: alternating pairs, ratios A / B.
pair() {
  local name_a=$1 name_b=$2
  shift 2
  local a=() b=()
  shift  # --
  while [ "$1" != "--" ]; do a+=("$1"); shift; done
  shift
  b=("$@")
  local results=()
  for ((i = 0; i < pairs; i++)); do
    if ((i % 2 == 0)); then
      ra=$(timed "${a[@]}"); rb=$(timed "${b[@]}")
    else
      rb=$(timed "${b[@]}"); ra=$(timed "${a[@]}")
    fi
    results+=("$ra $rb")
  done
  printf '%s\n' "${results[@]}" | python3 -c '
import sys, statistics
a, b = sys.argv[1], sys.argv[2]
rows = [list(map(float, l.split())) for l in sys.stdin if l.strip()]
def show(label, xs):
    return "%s median %.2f (%.2f-%.2f)" % (label, statistics.median(xs), min(xs), max(xs))
wa = [r[0] for r in rows]; ca = [r[1] for r in rows]; wb = [r[2] for r in rows]; cb = [r[3] for r in rows]
print("%s: cpu %s s, wall %s s" % (a, " ".join("%.2f" % x for x in ca), " ".join("%.2f" % x for x in wa)))
print("%s: cpu %s s, wall %s s" % (b, " ".join("%.2f" % x for x in cb), " ".join("%.2f" % x for x in wb)))
print("%s / %s over %d pairs: %s; %s" % (a, b, len(rows),
      show("cpu", [x / y for x, y in zip(ca, cb)]), show("wall", [x / y for x, y in zip(wa, wb)])))
' "$name_a" "$name_b"
}

echo "file: $avi ($(ffprobe -v error -select_streams v -show_entries stream=codec_name,width,height,nb_frames -of csv=p=0 "$avi")); load average $(cut -d' ' -f1-3 /proc/loadavg)"
pair "check --rate 50" "ffmpeg floor" \
  -- "$tool" check --rate 50 "$avi" \
  -- ffmpeg -v error -nostdin -i "$avi" -vf scale=64:40,format=rgb48le -f null -
if [ -n "$old" ]; then
  pair "check --rate 50" "old check --rate 50" \
    -- "$tool" check --rate 50 "$avi" \
    -- "$old" check --rate 50 "$avi"
fi
pair "check (both rates)" "check --rate 50" \
  -- "$tool" check "$avi" \
  -- "$tool" check --rate 50 "$avi"
echo "load average at the end $(cut -d' ' -f1-3 /proc/loadavg)"

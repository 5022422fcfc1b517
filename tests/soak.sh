#!/usr/bin/env bash
# Soak: torvane-tool play on the demo movies plus generated IMG and AVI movies (among them a
# 640 x 480 AVI with stereo sound) for a long run, sampling the resident memory every 10 s.
# Passes when the closing line says "missed 0" and "fails 0", nothing was written to stderr but
# SDL's notes, and (for a sanitizer build) no sanitizer report appeared.
#
# Usage: tests/soak.sh [--build DIR] [--ticks N] [--work DIR]
#   --build DIR  build folder with tools/torvane-tool and tests/test_movie_gen (default: build)
#   --ticks N    timer ticks to play (default 30000, 10 minutes at 50 ticks a second)
#   --work DIR   where the generated movies and the logs go (default: a fresh temporary folder)
# Sound goes to SDL's dummy driver unless SDL_AUDIODRIVER is set.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

build=build
ticks=30000
work=
while [ $# -gt 0 ]; do
    case $1 in
        --build) build=$2; shift 2 ;;
        --ticks) ticks=$2; shift 2 ;;
        --work) work=$2; shift 2 ;;
        *) echo "usage: tests/soak.sh [--build DIR] [--ticks N] [--work DIR]" >&2; exit 2 ;;
    esac
done
tool=$root/$build/tools/torvane-tool
gen=$root/$build/tests/test_movie_gen
for program in "$tool" "$gen"; do
    [ -x "$program" ] || { echo "soak: $program is not built" >&2; exit 2; }
done
[ -n "$work" ] || work=$(mktemp -d /tmp/torvane-soak.XXXXXX)
mkdir -p "$work"
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
export SDL_DISKAUDIOFILE=${SDL_DISKAUDIOFILE:-$work/sound.raw}

# The generated movies: the large stereo AVI, an AVI with a flash and a click each second, IMG
# blocks of about 62 KB (read ahead in steps), an IMG of the most blocks a file may have and a
# silent AVI at 30 frames a second. One pass through the sequence takes about a minute, so a run
# of 3000 ticks (a sanitizer build) still plays every movie.
"$gen" avi "$work/big.avi" --codec mjpeg --pixfmt yuvj420p --size 640x480 --fps 25 \
    --seconds 8 --audio pcm_s16le:44100:2
"$gen" avi "$work/flash.avi" --codec mjpeg --pixfmt yuvj420p --size 64x40 --fps 25 \
    --seconds 6 --audio pcm_s16le:22050:1 --flash-every 25
"$gen" img "$work/heavy.img" --blocks 12 --frames 48 --hold 1
"$gen" img "$work/blocks255.img" --blocks 255 --frames 1 --hold 2
"$gen" avi "$work/raw30.avi" --size 64x40 --fps 30 --seconds 4

demo=$root/resources/demo
movies=("$demo/torvane.img" "$demo/plasma.img" "$demo/ball.img" "$demo/melody.avi"
        "$work/big.avi" "$work/flash.avi" "$work/heavy.img" "$work/blocks255.img"
        "$work/raw30.avi")

"$tool" play --ticks "$ticks" "${movies[@]}" >"$work/play.out" 2>"$work/play.err" &
pid=$!
rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null || true; }
: >"$work/rss.txt"
seconds=0
while kill -0 "$pid" 2>/dev/null; do
    sleep 1
    seconds=$((seconds + 1))
    if [ $((seconds % 10)) -eq 0 ]; then
        kb=$(rss_kb)
        [ -n "$kb" ] && echo "$seconds $kb" >>"$work/rss.txt"
    fi
done
status=0
wait "$pid" || status=$?

closing=$(grep '^ticks ' "$work/play.out" || true)
problems=$(grep -v -e '^CRITICAL: ' -e '^$' "$work/play.err" || true)
echo "soak: ${#movies[@]} movies, $ticks ticks, sound driver $SDL_AUDIODRIVER, work folder $work"
echo "soak: $closing"
if [ -s "$work/rss.txt" ]; then
    awk 'NR == 1 {first = $0} {last = $0; if ($2 > max) max = $2}
         END {split(first, f, " "); split(last, l, " ");
              printf "soak: resident memory first %d KB at %d s, last %d KB at %d s, max %d KB\n",
                     f[2], f[1], l[2], l[1], max}' "$work/rss.txt"
    echo "soak: resident memory each minute (s:KB): $(awk '$1 % 60 == 0 {printf "%s:%s ", $1, $2}' "$work/rss.txt")"
fi
failed=0
[ "$status" -eq 0 ] || { echo "soak: exit status $status"; failed=1; }
echo "$closing" | grep -Eq ' missed 0 fails 0( |$)' || { echo "soak: frames missed or refused"; failed=1; }
if [ -n "$problems" ]; then
    echo "soak: stderr:"
    echo "$problems" | head -20
    failed=1
fi
[ "$failed" -eq 0 ] && echo "soak: PASS" || echo "soak: FAIL"
exit "$failed"

#!/usr/bin/env bash
# Faults that must not make the reader spin, each played with torvane-tool and measured as CPU
# (user + system time of the whole process from its rusage, as a share of one core over the run):
#  - an AVI whose frames fail to decode in the middle: the reader passes over them (as the AVI
#    decoder documents); compared with the same movie without broken frames;
#  - an IMG movie cut short while it plays: the read-ahead of the missing block fails until the
#    reader reaches it, then the error box (printed by the tool) ends the movie and the engine
#    idles; compared with the same movie left whole.
# A busy reader shows as a share near 100 %; the script fails above 50 %, far beyond what a
# healthy run uses, and otherwise only reports the figures.
#
# Usage: tests/fault_cpu.sh [--build DIR] [--ticks N]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=build
ticks=1500
while [ $# -gt 0 ]; do
    case $1 in
        --build) build=$2; shift 2 ;;
        --ticks) ticks=$2; shift 2 ;;
        *) echo "usage: tests/fault_cpu.sh [--build DIR] [--ticks N]" >&2; exit 2 ;;
    esac
done
tool=$root/$build/tools/torvane-tool
gen=$root/$build/tests/test_movie_gen
work=$(mktemp -d /tmp/torvane-fault-cpu.XXXXXX)
trap 'rm -rf "$work"' EXIT
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}

common=(--codec mjpeg --pixfmt yuvj420p --size 64x40 --fps 25 --seconds 30
        --audio pcm_s16le:22050:1)
"$gen" avi "$work/clean.avi" "${common[@]}"
"$gen" avi "$work/broken.avi" "${common[@]}" --broken 100-599  # 20 s of the 30 undecodable

# Runs the player on $1 (after `cut` seconds, when given as $2, the file is cut to $3 bytes);
# prints "<share of one core in %> <closing line>".
measure() {
    /usr/bin/time -f "%U %S %e" -o "$work/time" "$tool" play --ticks "$ticks" "$1" \
        >"$work/out" 2>"$work/err" &
    local pid=$!
    if [ $# -ge 3 ]; then
        sleep "$2"
        truncate -s "$3" "$1"
    fi
    wait "$pid"
    awk '{printf "%.2f", 100 * ($1 + $2) / $3}' "$work/time"
    echo " $(grep '^ticks ' "$work/out")"
}

busy=0
report() {  # <label> <measure output> <note>
    echo "fault-cpu: $1 ${2%% *}% of one core; ${2#* }$3"
    if awk -v b="${2%% *}" 'BEGIN {exit !(b > 50)}'; then busy=1; fi
}

report "AVI, clean:          " "$(measure "$work/clean.avi")" ""
result=$(measure "$work/broken.avi")
report "AVI, frames broken:  " "$result" " ($(grep -c ' @ 0x' "$work/err" || true) decoder messages)"

# 40 blocks of about 62 KB (48 frames each, one tick a frame); cut to 5 blocks after 1 s.
"$gen" img "$work/whole.img" --blocks 40 --frames 48 --hold 1
cp "$work/whole.img" "$work/cut.img"
block1=$(od -An -tu2 -j1 -N2 "$work/whole.img" | tr -d ' ')
report "IMG, whole:          " "$(measure "$work/whole.img")" ""
result=$(measure "$work/cut.img" 1 $((1 + 5 * (2 + block1))))
report "IMG, cut short:      " "$result" " ($(grep -c 'Bad IMG file' "$work/err" || true) error box: $(grep 'Bad IMG file' "$work/err" | head -1))"

if [ "$busy" -ne 0 ]; then
    echo "fault-cpu: FAIL (the reader spins)"
    exit 1
fi
echo "fault-cpu: PASS"

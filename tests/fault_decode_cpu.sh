#!/usr/bin/env bash
# An AVI whose frames fail to decode in the middle: the reader passes over them (as the AVI
# decoder documents) instead of spinning. Plays the same movie with and without broken frames and
# reports the CPU each run used (user + system time of the whole process from its rusage, as a
# share of one core over the run). A busy reader would show as a share near 100%; the script fails
# above 50%, far beyond what a healthy run uses, and otherwise only reports the figures.
#
# Usage: tests/fault_decode_cpu.sh [--build DIR] [--ticks N]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=build
ticks=1500
while [ $# -gt 0 ]; do
    case $1 in
        --build) build=$2; shift 2 ;;
        --ticks) ticks=$2; shift 2 ;;
        *) echo "usage: tests/fault_decode_cpu.sh [--build DIR] [--ticks N]" >&2; exit 2 ;;
    esac
done
tool=$root/$build/tools/torvane-tool
gen=$root/$build/tests/test_movie_gen
work=$(mktemp -d /tmp/torvane-decode-cpu.XXXXXX)
trap 'rm -rf "$work"' EXIT
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}

common=(--codec mjpeg --pixfmt yuvj420p --size 64x40 --fps 25 --seconds 30
        --audio pcm_s16le:22050:1)
"$gen" avi "$work/clean.avi" "${common[@]}"
"$gen" avi "$work/broken.avi" "${common[@]}" --broken 100-599  # 20 s of the 30 undecodable

# Runs the player; prints "<share of one core in %> <closing line>". The CPU time is the
# process's rusage (user + system) as wait4 reports it through /usr/bin/time.
measure() {
    /usr/bin/time -f "%U %S %e" -o "$work/time" "$tool" play --ticks "$ticks" "$1" \
        >"$work/out" 2>"$work/err"
    awk '{printf "%.2f", 100 * ($1 + $2) / $3}' "$work/time"
    echo " $(grep '^ticks ' "$work/out")"
}

clean=$(measure "$work/clean.avi")
broken=$(measure "$work/broken.avi")
undecoded=$(grep -c ' @ 0x' "$work/err" || true)
echo "decode-cpu: clean movie:  ${clean%% *}% of one core; ${clean#* }"
echo "decode-cpu: broken movie: ${broken%% *}% of one core; ${broken#* } ($undecoded decoder messages)"
if awk -v b="${broken%% *}" 'BEGIN {exit !(b > 50)}'; then
    echo "decode-cpu: FAIL (the reader spins)"
    exit 1
fi
echo "decode-cpu: PASS"

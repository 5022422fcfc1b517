#!/usr/bin/env bash
# The player against FFmpeg's ffplay on the demo AVI (resources/demo/melody.avi, looping), each
# for the same measuring window, one after the other: the torvane window under Xvfb, `ffplay
# -nodisp` (decoding and sound only, no window) and `ffplay` with its window under Xvfb. Prints
# each program's CPU time as % of one core and its largest resident memory, and the ratios of the
# player to both ffplay runs. Sound goes to SDL's dummy driver in all three.
#
# usage: bench/player_vs_ffplay.sh [build dir] [seconds measured]
#   build dir: a build with the player (default: build); seconds: the window (default 30)
# Needs xvfb-run and ffplay (Debian package ffmpeg).
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
seconds=${2:-30}
player=$build/player/torvane
movie=$here/resources/demo/melody.avi
[[ -x $player ]] || { echo "no player at $player" >&2; exit 2; }
command -v ffplay >/dev/null || { echo "ffplay missing (apt-get install ffmpeg)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# measure <name> <command...>: runs the command under Xvfb, waits 3 s, then samples the process
# for the window; prints "<name> <cpu %> <max rss KiB>".
cat > "$work/measure.sh" <<'INNER'
#!/usr/bin/env bash
set -euo pipefail
seconds=$1; name=$2; shift 2
SDL_AUDIODRIVER=dummy "$@" > /dev/null 2>&1 &
pid=$!
sleep 3
hz=$(getconf CLK_TCK)
cpu() { sed 's/.*) //' "/proc/$pid/stat" | awk '{print $12 + $13}'; }
t0=$(date +%s%N); c0=$(cpu)
max_rss=0
for ((i = 0; i < seconds * 4; i++)); do
    sleep 0.25
    rss=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")
    (( rss > max_rss )) && max_rss=$rss
done
t1=$(date +%s%N); c1=$(cpu)
kill "$pid"; wait "$pid" 2>/dev/null || true
awk -v n="$name" -v c="$((c1 - c0))" -v t="$((t1 - t0))" -v hz="$hz" -v r="$max_rss" \
    'BEGIN { printf "%s %.2f %d\n", n, 100 * (c / hz) / (t / 1e9), r }'
INNER
chmod +x "$work/measure.sh"

run() { xvfb-run -a -s "-screen 0 1024x768x24" "$work/measure.sh" "$seconds" "$@"; }
{
    run torvane "$player" --new-window "$movie"  # never handed to a player that runs
    run ffplay-nodisp ffplay -nodisp -loop 0 -loglevel quiet "$movie"
    run ffplay ffplay -loop 0 -loglevel quiet "$movie"
} | tee "$work/figures"

awk '{cpu[$1] = $2; rss[$1] = $3}
     END {
         printf "ratio torvane/ffplay-nodisp: cpu %.2f, rss %.2f\n",
                cpu["torvane"] / cpu["ffplay-nodisp"], rss["torvane"] / rss["ffplay-nodisp"]
         printf "ratio torvane/ffplay: cpu %.2f, rss %.2f\n",
                cpu["torvane"] / cpu["ffplay"], rss["torvane"] / rss["ffplay"]
     }' "$work/figures"

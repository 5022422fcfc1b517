#!/usr/bin/env bash
# The whole player playing the demo IMG movies at 50 frames a second under Xvfb: CPU time (% of
# one core), resident memory, and the time from start to the first frame on screen.
#
# usage: bench/player_usage.sh [build dir] [seconds measured]
#   build dir: where torvane was built (default: build); seconds: measuring window (default 20)
# Needs xvfb-run. Prints one line per figure and a summary line.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
seconds=${2:-20}
player=$build/player/torvane
[[ -x $player ]] || { echo "no player at $player" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The three IMG movies of the demo, without the list's AVI.
printf '%s\r\n' "$here/resources/demo/torvane.img" "$here/resources/demo/plasma.img" \
    "$here/resources/demo/ball.img" > "$work/img.lst"

cat > "$work/run.sh" <<'INNER'
#!/usr/bin/env bash
set -euo pipefail
player=$1; list=$2; seconds=$3; work=$4
ticks=$(getconf CLK_TCK)
start_ms=$(date +%s%3N)
TORVANE_TRACE_START=1 SDL_AUDIODRIVER=dummy "$player" --new-window "$list" 2> "$work/stderr" &
pid=$!
sleep 3  # start-up and the first movie under way
cpu() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
t0=$(date +%s%N); c0=$(cpu)
max_rss=0
for ((i = 0; i < seconds * 4; i++)); do
    sleep 0.25
    rss=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")
    (( rss > max_rss )) && max_rss=$rss
done
t1=$(date +%s%N); c1=$(cpu)
kill "$pid"; wait "$pid" 2>/dev/null || true
first=$(grep -o 'epoch ms [0-9]*' "$work/stderr" | awk '{print $3}')
since_main=$(grep -o 'shown [0-9]* ms after start' "$work/stderr" | awk '{print $2}')
awk -v c="$((c1 - c0))" -v t="$((t1 - t0))" -v hz="$ticks" \
    'BEGIN { printf "cpu_percent_of_one_core %.2f\n", 100 * (c / hz) / (t / 1e9) }'
echo "max_resident_kib $max_rss"
echo "first_frame_ms_from_launch $(( ${first:-0} - start_ms ))"
echo "first_frame_ms_from_main ${since_main:-none}"
INNER
chmod +x "$work/run.sh"
xvfb-run -a -s "-screen 0 1024x768x24" "$work/run.sh" "$player" "$work/img.lst" "$seconds" "$work"

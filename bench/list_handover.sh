#!/usr/bin/env bash
# A running player handed a long list by a second start: a list of 2000 lines, each the pattern
# *.img, in a folder of 20 000 other files and one IMG movie (so each line adds one entry).
# The player plays the demo list under Xvfb on a private session bus; the second start
# (`torvane list.lst`) hands the list over and ends when the player has added the entries.
# Meanwhile a probe reads the player's Statistics property over the bus every 50 ms: the property
# is answered on the window thread, so its slowest answer is the longest the window thread was
# kept from its work (painting, delivering frames); the engine's failed posts count the frames
# the window thread did not take in time.
#
# usage: bench/list_handover.sh [build dir] [runs]   (defaults: build, 3)
# Prints per run: handover seconds, the second start's status, the entries the list adds, the
# probe's answers and slowest answer (ms; and the slowest of five before the handover), failed posts and misses during the handover, the player's resident memory before
# and after and its peak; then the medians.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
runs=${2:-3}
player=$build/player/torvane
[[ -x $player ]] || { echo "no player at $player" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/folder"
(cd "$work/folder" && seq -f 'other%05g.txt' 0 19999 | xargs touch)
cp "$here/resources/demo/torvane.img" "$work/folder/movie.img"
for ((i = 0; i < 2000; i++)); do echo '*.img'; done > "$work/folder/list.lst"

cat > "$work/run.sh" <<'INNER'
#!/usr/bin/env bash
set -euo pipefail
player=$1 demo=$2 work=$3
eval "$(dbus-daemon --session --fork --print-address=1 --print-pid=1 |
        { read -r address; read -r pid; echo "export DBUS_SESSION_BUS_ADDRESS='$address' bus_pid=$pid"; })"
SDL_AUDIODRIVER=dummy "$player" "$demo" 2> "$work/player.err" &
pid=$!
get() {  # the Statistics property's field $1
  dbus-send --session --print-reply --reply-timeout=120000 --dest=org.mpris.MediaPlayer2.torvane \
    /org/mpris/MediaPlayer2 \
    org.freedesktop.DBus.Properties.Get string:org.torvane.Player string:Statistics |
    awk -v key="$1" '$0 ~ "string \"" key "\"" { getline; print $NF }'
}
for ((i = 0; i < 100; i++)); do get Misses > /dev/null 2>&1 && break; sleep 0.1; done
sleep 2  # the show under way
rss() { awk -v k="$1:" '$1 == k { print $2 }' "/proc/$pid/status"; }
rss_before=$(rss VmRSS)
posts_before=$(get FailedPosts) misses_before=$(get Misses)
idle=0  # the slowest of a few probes before the handover, for comparison
for ((i = 0; i < 5; i++)); do
  t0=$(date +%s%N); get Misses > /dev/null; t1=$(date +%s%N)
  (( (t1 - t0) / 1000000 > idle )) && idle=$(( (t1 - t0) / 1000000 ))
done
rm -f "$work/stop" "$work/probe"
( while [[ ! -e $work/stop ]]; do
    t0=$(date +%s%N); get Misses > /dev/null || true; t1=$(date +%s%N)
    echo $(( (t1 - t0) / 1000000 )) >> "$work/probe"; sleep 0.05
  done ) &
probe=$!
t0=$(date +%s%N)
status=0
(cd "$work/folder" && "$player" list.lst > "$work/second.out" 2>&1) || status=$?
t1=$(date +%s%N)
touch "$work/stop"; wait "$probe"
posts_after=$(get FailedPosts) misses_after=$(get Misses)
rss_after=$(rss VmRSS) hwm=$(rss VmHWM)
# The entries the list brings, counted by the player's own answer to the same call.
added=$(cd "$work/folder" && dbus-send --session --print-reply --reply-timeout=120000 \
  --dest=org.mpris.MediaPlayer2.torvane /org/mpris/MediaPlayer2 org.torvane.Player.OpenNames \
  array:string:"$work/folder/list.lst" | awk '/int32/ { print $2 }')
kill "$pid"; wait "$pid" 2>/dev/null || true
kill "$bus_pid"
awk -v s="$(( (t1 - t0) / 1000000 ))" -v st="$status" -v fp="$((posts_after - posts_before))" \
    -v mi="$((misses_after - misses_before))" -v rb="$rss_before" -v ra="$rss_after" -v hwm="$hwm" \
    -v added="$added" -v idle="$idle" -v probe="$work/probe" 'BEGIN {
  n = 0; worst = 0
  while ((getline v < probe) > 0) { n++; if (v + 0 > worst) worst = v + 0 }
  printf "RUN handover_s %.2f status %d added %s probes %d slowest_ms %d idle_slowest_ms %d failed_posts %d misses %d rss_before_mb %.1f rss_after_mb %.1f peak_mb %.1f\n",
    s / 1000, st, added, n, worst, idle, fp, mi, rb / 1024, ra / 1024, hwm / 1024 }'
INNER
chmod +x "$work/run.sh"
for ((r = 0; r < runs; r++)); do
  xvfb-run -a -s "-screen 0 1024x768x24" "$work/run.sh" "$player" \
    "$here/resources/demo/demo.lst" "$work"
done | tee "$work/runs"
median() {  # the median of field $1 of the RUN lines
  awk -v key="$1" '/^RUN/ { for (i = 2; i < NF; i += 2) if ($i == key) print $(i + 1) }' \
      "$work/runs" | sort -n |
    awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
printf "median of %d:" "$runs"
for key in handover_s slowest_ms idle_slowest_ms failed_posts misses rss_before_mb rss_after_mb peak_mb; do
  printf " %s %s" "$key" "$(median "$key")"
done
printf "\n"

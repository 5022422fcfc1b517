# Runs two commands side by side in alternating order and prints the median and spread of the
# per-pair time ratios (ours / reference, wall and CPU = user + system; below 1: ours is faster).
# Sourced by the *_vs_ffmpeg.sh scripts:  run_pairs PAIRS OUR_COMMAND REFERENCE_COMMAND
# The commands are bash command lines; their output is dropped.

# Wall and CPU seconds of one command line: "wall cpu".
time_command() {
  local times
  times=$(mktemp)
  /usr/bin/time -o "$times" -f "%e %U %S" bash -c "$1" >/dev/null 2>&1 ||
    { echo "failed: $1" >&2; rm -f "$times"; return 1; }
  awk '{ printf "%.2f %.2f\n", $1, $2 + $3 }' "$times"
  rm -f "$times"
}

# Median and min-max of the numbers on standard input.
median_spread() {
  sort -g | awk '{ v[NR] = $1 } END {
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.2f (%.2f-%.2f)", m, v[1], v[NR] }'
}

run_pairs() {
  local pairs=$1 ours=$2 reference=$3 i o r
  local rows=()
  echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
  for ((i = 1; i <= pairs; i++)); do
    if ((i % 2)); then
      o=$(time_command "$ours"); r=$(time_command "$reference")
    else
      r=$(time_command "$reference"); o=$(time_command "$ours")
    fi
    rows+=("$o $r")
    printf "pair %d: ours wall %s s cpu %s s; reference wall %s s cpu %s s\n" "$i" \
      ${o% *} ${o#* } ${r% *} ${r#* }
  done
  echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
  local row
  printf "ours wall median %s s, reference %s s\n" \
    "$(for row in "${rows[@]}"; do echo "$row"; done | awk '{print $1}' | median_spread)" \
    "$(for row in "${rows[@]}"; do echo "$row"; done | awk '{print $3}' | median_spread)"
  printf "ratio ours/reference (median, min-max of the pairs): wall %s, cpu %s\n" \
    "$(for row in "${rows[@]}"; do echo "$row"; done | awk '{print $1 / $3}' | median_spread)" \
    "$(for row in "${rows[@]}"; do echo "$row"; done | awk '{print $2 / $4}' | median_spread)"
}

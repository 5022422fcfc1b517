#!/usr/bin/env bash
# torvane-tool schedule --log on a long logbook: a list of two one-frame IMG movies (held 4 and 5
# ticks: 80 and 100 ms at 50 ticks a second) and a log of RECORDS passes of them from 00:00:00,
# as the show records them (a million records run about 25 hours: the log goes on past
# midnight). Every record answers its planned start, so the comparison must find no difference.
#
# usage: bench/schedule_log.sh [build dir] [records] [runs]   (defaults: build, 1000000, 3)
# Prints per run the seconds `schedule --log` took and its summary line, then the median.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
records=${2:-1000000}
runs=${3:-3}
tool=$build/tools/torvane-tool
[[ -x $tool ]] || { echo "no torvane-tool at $tool" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
python3 - "$records" <<'PY'
import sys
records = int(sys.argv[1])
# One block, one frame: a chunk (end byte = hold, start 0, 2 code bytes) painting 64 pixels.
for name, hold in (("m1.img", 4), ("m2.img", 5)):
    chunk = bytes([hold, 0, 0, 2, 0, 0xC0 | 7, 64])
    open(name, "wb").write(bytes([1, len(chunk), 0]) + chunk)
open("day.lst", "w").write("m1.img\nm2.img\n")
lines = ["#Source: 1>day.lst\r\n"]
at = 0
for i in range(records):
    name, ms, number = (("m1.img", 80, 1), ("m2.img", 100, 2))[i % 2]
    at += ms
    end = at // 1000 % 86400
    lines.append("%s\0 %d.%03d%3d:%d:%d #%d\r\n" % (name, ms // 1000, ms % 1000, end // 3600,
                                                     end // 60 % 60, end % 60, number))
open("L270101.LOG", "w", newline="").writelines(lines)
PY
echo "log: $records records, $(du -h L270101.LOG | cut -f1)"

times=()
for ((run = 1; run <= runs; run++)); do
    start=$(date +%s.%N)
    status=0
    "$tool" schedule --date 2027-01-01 --log L270101.LOG day.lst > out.txt 2> err.txt || status=$?
    end=$(date +%s.%N)
    seconds=$(echo "$end - $start" | bc -l)
    times+=("$seconds")
    printf 'run %d: %.2f s, exit %d, %s\n' "$run" "$seconds" "$status" "$(tail -1 out.txt)"
done
printf 'median: %.2f s\n' "$(printf '%s\n' "${times[@]}" | sort -g | sed -n "$(((runs + 1) / 2))p")"

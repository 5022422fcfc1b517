#!/usr/bin/env bash
# Fails when a folder includes a folder above it, or a sibling on its own floor.
# Floors, bottom up; a folder may include its own floor's folder and any floor below.
# Usage: check_includes.sh SOURCE_DIR
set -euo pipefail
cd "${1:-$(dirname "$0")/../..}"

# folder floor; the longest matching prefix wins (platform/avi before platform).
floors="
common 0
resources 0
platform 10
platform/avi 15
platform/audio 15
platform/qt 15
logs 20
media 25
decoders 30
sequence 30
presentation 35
engine 40
encoder 40
output 47
show 48
checks 50
checks/plot 55
export 50
workflow 52
remote 60
web 65
player 70
tools 70
"

floor_of() {
  local path=$1 best="" best_floor=""
  while read -r folder floor; do
    [ -z "$folder" ] && continue
    if [[ $path == "$folder"/* && ${#folder} -gt ${#best} ]]; then
      best=$folder best_floor=$floor
    fi
  done <<<"$floors"
  echo "$best $best_floor"
}

failures=0
while IFS= read -r -d '' file; do
  read -r from from_floor <<<"$(floor_of "$file")"
  [ -z "$from" ] && continue
  while IFS= read -r included; do
    read -r to to_floor <<<"$(floor_of "$included")"
    [ -z "$to" ] && continue
    [ "$to" = "$from" ] && continue
    if [ "$to_floor" -gt "$from_floor" ] || { [ "$to_floor" -eq "$from_floor" ] && [ "$to" != "$from" ]; }; then
      echo "$file includes $included ($from may not include $to)"
      failures=$((failures + 1))
    fi
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
done < <(find common resources platform logs media decoders sequence engine presentation encoder output show checks export workflow remote web player tools \
              \( -name '*.h' -o -name '*.cpp' \) -print0 2>/dev/null)

# The engine's inside (the frame ring and the engine proper) stays inside engine/: everything
# else drives the engine through engine/Engine.h. Tests of the ring itself may read the ring.
while IFS= read -r -d '' file; do
  while IFS= read -r included; do
    case $included in
      engine/BufferIO.h) ;;
      engine/FrameRing.h) [[ $file == tests/engine/frame_ring* ]] && continue ;;
      *) continue ;;
    esac
    echo "$file includes $included (only engine/ may; use engine/Engine.h)"
    failures=$((failures + 1))
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
done < <(find common resources platform logs media decoders sequence presentation encoder output show checks export workflow remote web player tools tests bench fuzz \
              \( -name '*.h' -o -name '*.cpp' \) -print0 2>/dev/null)

if [ "$failures" -gt 0 ]; then
  echo "$failures include(s) against the layering"
  exit 1
fi
echo "layering: every include goes down"

#!/usr/bin/env bash
# Fails when two files define a class or struct of the same name at namespace level. All of the
# player's classes live in one namespace and several libraries link into each program, so two
# definitions of one name are a one-definition-rule violation the linker resolves silently.
# Classes inside an anonymous namespace are private to their file and are left out.
# Usage: check_odr.sh SOURCE_DIR
set -euo pipefail
cd "${1:-$(dirname "$0")/../..}"

definitions=$(
  for folder in common resources platform logs decoders sequence engine presentation encoder checks \
                export remote output player tools tests/support; do
    [ -d "$folder" ] && find "$folder" \( -name '*.h' -o -name '*.cpp' \) -print0
  done |
    xargs -0 awk '
      FNR == 1 { anonymous = 0 }
      /^namespace[[:space:]]*\{/ { anonymous = 1 }
      /^\}[[:space:]]*\/\/[[:space:]]*namespace[[:space:]]*$/ { anonymous = 0 }
      !anonymous && /^(class|struct)[[:space:]]+[A-Za-z_][A-Za-z0-9_]*([[:space:]]+final)?[[:space:]]*([:{]|$)/ {
        name = $2; if (name ~ /::/) next; sub(/[:{].*/, "", name)
        print name, FILENAME
      }' | sort -u
)
duplicates=$(awk '{ count[$1]++; files[$1] = files[$1] " " $2 } END {
                     for (n in count) if (count[n] > 1) print n ":" files[n] }' <<<"$definitions" | sort)
if [ -n "$duplicates" ]; then
  echo "classes defined in more than one file:"
  echo "$duplicates"
  exit 1
fi
echo "$(wc -l <<<"$definitions") class definitions, each in one file"

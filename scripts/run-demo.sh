#!/usr/bin/env bash
# Sets up a fresh machine, builds Torvane Player and starts it on the bundled demo list.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DTORVANE_TESTS=OFF -DTORVANE_BENCH=OFF
cmake --build build -j2 --target torvane
exec build/player/torvane resources/demo/demo.lst "$@"

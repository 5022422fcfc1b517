#!/usr/bin/env bash
# Sets up a fresh machine, builds Torvane Player and runs the whole test suite.
# Usage: scripts/test.sh [build-dir] [extra cmake options...]
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
build_dir=${1:-build}
shift || true
# Tests and benchmarks are switched on explicitly: a build folder first configured by
# run-demo.sh has them cached off. Options given to this script come later and win.
cmake -S . -B "$build_dir" -G Ninja -DTORVANE_TESTS=ON -DTORVANE_BENCH=ON "$@"
cmake --build "$build_dir" -j2
# The npm receivers the output's tests judge against, into the build folder.
bash scripts/npm-peers.sh "$build_dir/npm"
cd "$build_dir"
ctest --output-on-failure --no-tests=error -j2

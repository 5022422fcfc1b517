#!/usr/bin/env bash
# Sets up a fresh machine, builds Torvane Player and runs the whole test suite.
# Usage: scripts/test.sh [build-dir] [extra cmake options...]
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
build_dir=${1:-build}
shift || true
cmake -S . -B "$build_dir" -G Ninja "$@"
cmake --build "$build_dir" -j2
cd "$build_dir"
ctest --output-on-failure -j2

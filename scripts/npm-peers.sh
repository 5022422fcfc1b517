#!/usr/bin/env bash
# Installs the npm packages the output's tests judge the senders with (the sACN receiver `sacn`
# and the Art-Net node `dmxnet`) into a folder of the build, never into the source tree.
# Usage: scripts/npm-peers.sh BUILD_DIR/npm
set -euo pipefail
dir=${1:?usage: npm-peers.sh DIR}
[ -f "$dir/node_modules/sacn/package.json" ] && [ -f "$dir/node_modules/dmxnet/package.json" ] &&
  exit 0
# Without npm or its registry the tests that need these receivers skip and say so; the rest run.
command -v npm >/dev/null || { echo "npm-peers: npm is not installed" >&2; exit 0; }
mkdir -p "$dir"
npm install --prefix "$dir" --no-audit --no-fund --no-save sacn@4.6.2 dmxnet@0.9.0 ||
  echo "npm-peers: the npm receivers could not be installed; their tests skip" >&2

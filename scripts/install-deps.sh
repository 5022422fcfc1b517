#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running Torvane Player need, when missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config clang clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-qpa-plugins libqt6dbus6 qt6-httpserver-dev qt6-websockets-dev
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
  libsdl2-dev zlib1g-dev
  xvfb xauth xdotool imagemagick
  dbus dbus-bin playerctl ffmpeg
  ola iproute2 tshark
  chromium chromium-driver python3-selenium curl jq
)

# Node.js and npm, for the npm receivers some output tests judge against: Debian's packages only
# where the machine has no node of its own (another node's package conflicts with Debian's npm).
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"

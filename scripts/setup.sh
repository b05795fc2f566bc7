#!/usr/bin/env bash
# Installs every Debian package that building, testing and running the game needs.
# Idempotent and quiet when everything is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libgl-dev libgl1-mesa-dri libegl-dev libx11-dev libxext-dev
  zlib1g-dev libcurl4-openssl-dev ca-certificates
  libfreetype-dev libjpeg62-turbo-dev liblodepng-dev libgif-dev libtomcrypt-dev
  libminiupnpc-dev libenet-dev nlohmann-json3-dev libsystemd-dev dbus-daemon
  fonts-dejavu-core xdg-utils
  libmicrohttpd-dev libsqlite3-dev
  sqlite3 curl  # the servers page's backup and its check that the web service answers
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
  python3 python3-pil
  kdegames-card-data-kf5 librsvg2-bin iso-flags-png-320x240
  libwebkit2gtk-4.1-dev xvfb xauth
  xdotool xfonts-base
  clang-format-14
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"

#!/usr/bin/env bash
# Installs what building, playing and testing the game needs on Debian.
# Safe to run again: it asks apt only for packages that are missing, and
# refreshes the package lists at most once.
set -euo pipefail

packages=(
  # build
  build-essential cmake pkg-config
  liballegro4-dev libgif-dev libfreetype-dev libasound2-dev
  # assets: drawings, sounds, font
  librsvg2-bin sox fonts-leckerli-one libpng-dev
  # tests and benchmarks
  googletest libgtest-dev libbenchmark-dev clang libclang-rt-14-dev fonts-cabinsketch
  # benchmark peers only, never linked into the game
  libsdl2-ttf-dev libsdl2-image-dev libx11-dev
  xvfb xdotool x11-utils x11-apps imagemagick python3
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

#!/usr/bin/env bash
# Installs on Debian what the game needs:
#   bash scripts/deps.sh play   building and playing it
#   bash scripts/deps.sh test   that, and the tests, benchmarks and package checks
# Safe to run again: it asks apt only for packages that are missing, and
# refreshes the package lists at most once.
set -euo pipefail

play=(
  # build
  build-essential cmake pkg-config
  liballegro4-dev libgif-dev libfreetype-dev libasound2-dev libx11-dev
  # assets: drawings (the generator is Python), sounds, font
  librsvg2-bin python3 sox fonts-leckerli-one fonts-dosis libpng-dev
)
tests=(
  # unit tests, sanitizers, benchmarks
  googletest libgtest-dev libbenchmark-dev clang libclang-rt-14-dev
  # end-to-end: a virtual X server, input, screenshots
  xvfb xdotool x11-utils x11-apps imagemagick
  # benchmark peers only, never linked into the game
  libsdl2-ttf-dev libsdl2-image-dev
  # the installed files and the package: validators, a fresh Debian root
  desktop-file-utils appstream groff-base file debootstrap
)

case ${1:-} in
  play) packages=("${play[@]}") ;;
  test) packages=("${play[@]}" "${tests[@]}") ;;
  *) echo "usage: deps.sh play|test" >&2; exit 2 ;;
esac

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

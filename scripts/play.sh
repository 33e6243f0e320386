#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds the game and starts it.
#
# The game reads images/, sounds/ and txtfiles/ from its working folder, so it
# runs in a folder of its own in the player's data home; the best times in its
# txtfiles/ outlive every rebuild.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

bash scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target kestrum-ovalon

home="${XDG_DATA_HOME:-$HOME/.local/share}/kestrum-ovalon"
mkdir -p "$home/txtfiles"
rm -rf "$home/images" "$home/sounds"
cp -r build/data/images build/data/sounds "$home/"

cd "$home"
exec "$repo/build/kestrum-ovalon"

#!/usr/bin/env bash
# Sets up a fresh Debian machine for playing, builds the game without its
# tests and starts it as the installed game starts: through the launcher,
# which prepares the player's working folder, here pointed at the build's data.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh play
cmake -S . -B build-play -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOVALON_TESTS=OFF >/dev/null
cmake --build build-play -j "$(nproc)" --target kestrum-ovalon
exec build-play/launcher/kestrum-ovalon

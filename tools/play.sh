#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake -G Ninja -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target ravok
if [ -z "${DISPLAY:-}" ]; then
  echo "No display (DISPLAY is not set): the game needs a desktop session to open its window." >&2
  exit 1
fi
exec build/ravok "$@"

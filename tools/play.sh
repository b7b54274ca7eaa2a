#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
# The game says the same when DISPLAY names no running server.
if [ -z "${DISPLAY:-}" ]; then
  echo "ravok: no X display found, so the game window cannot open. Run it from a desktop session, or set DISPLAY to a running X server." >&2
  exit 1
fi
tools/install-deps.sh
cmake -G Ninja -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target ravok
exec build/ravok "$@"

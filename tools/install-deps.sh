#!/usr/bin/env bash
# Installs the Debian/Ubuntu packages the build, the game and the tests need, if missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang pkg-config
  freeglut3-dev libglu1-mesa-dev libgl-dev libx11-dev libxtst-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth
)
# The sanitizer and fuzzer runtime of clang: the unversioned name where it exists.
if apt-cache show libclang-rt-dev >/dev/null 2>&1; then
  packages+=(libclang-rt-dev)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
# Without the unversioned runtime package, take the one matching the installed clang.
if ! apt-cache show libclang-rt-dev >/dev/null 2>&1; then
  version=$(clang --version | sed -n 's/.*clang version \([0-9]*\).*/\1/p' | head -1)
  dpkg-query -W "libclang-rt-${version}-dev" >/dev/null 2>&1 ||
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
      "libclang-rt-${version}-dev"
fi

#!/usr/bin/env bash
# Installs the Debian/Ubuntu packages the build, the game and the tests need, if missing.
# Further package names given as arguments are installed as well (tools that need more).
set -euo pipefail

packages=(
  cmake ninja-build g++ clang pkg-config
  libglu1-mesa-dev libgl-dev libx11-dev libxtst-dev
  libgtest-dev libgmock-dev libbenchmark-dev libpng-dev
  xvfb xauth faketime openbox i3-wm weston xwayland
  desktop-file-utils appstream dpkg-dev file
  build-essential debhelper scdoc lintian man-db
  "$@"
)

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
updated=0
apt_install() {
  if [ $updated -eq 0 ]; then
    $sudo apt-get update -qq
    updated=1
  fi
  echo "Installing: $*"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "$@"
}

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] || apt_install "${missing[@]}"

# freeglut's development files: libglut-dev where the release has it, else the older
# freeglut3-dev (Ubuntu 22.04). Either installed will do: on Debian 12 freeglut3-dev is
# a transitional package that brings libglut-dev.
glut_installed() {
  dpkg-query -W -f='${Status}' libglut-dev freeglut3-dev 2>/dev/null | grep -q "install ok installed"
}
if ! glut_installed; then
  if [ $updated -eq 0 ]; then
    $sudo apt-get update -qq
    updated=1
  fi
  if apt-cache show libglut-dev >/dev/null 2>&1; then
    apt_install libglut-dev
  else
    apt_install freeglut3-dev
  fi
fi

# clang's sanitizer and fuzzer runtime: the unversioned package where the release has
# one, else the one that matches the installed clang.
fuzzer_lib="$(clang -print-resource-dir)/lib/linux/libclang_rt.fuzzer-x86_64.a"
if [ ! -f "$fuzzer_lib" ]; then
  if [ $updated -eq 0 ]; then
    $sudo apt-get update -qq
    updated=1
  fi
  if apt-cache show libclang-rt-dev >/dev/null 2>&1; then
    apt_install libclang-rt-dev
  else
    version=$(clang --version | sed -n 's/.*clang version \([0-9]*\).*/\1/p' | head -1)
    apt_install "libclang-rt-${version}-dev"
  fi
fi

#!/usr/bin/env bash
# Builds the game for 64-bit Windows on Debian: installs what is missing, gets and checks
# the sources of freeglut, GoogleTest, zlib and libpng from Debian's archive (pinned in
# tools/windows/debian-sources), cross-compiles them and the game with mingw-w64, and
# leaves
#   build-windows/ravok.exe                          the game, one static executable
#   build-windows/ravok-VERSION-windows-x64.zip      ravok.exe, README.txt, COPYING
#   build-windows/ravok-VERSION-windows-x64-setup.exe  the installer of the same files
# and the test programs in build-windows/cross (tools/test.sh runs them under Wine).
# Everything it builds is kept and reused; two builds of one commit give the same bytes.
# Usage: tools/build-windows.sh [--game-only]   (--game-only: no test programs)
set -euo pipefail
cd "$(dirname "$0")/.."
source_tree=$PWD
out=$source_tree/build-windows
with_tests=ON
[ "${1:-}" = "--game-only" ] && with_tests=OFF

tools/install-deps.sh g++-mingw-w64-x86-64 zip nsis >/dev/null

jobs=$(nproc)
sources=$out/sources   # the downloaded .dsc files and tarballs
deps=$out/deps         # unpacked, built and installed
prefix=$deps/prefix
mkdir -p "$sources" "$deps"

toolchain=$source_tree/tools/windows/mingw-w64-x86_64.cmake

# Everything is dated by the release, not by the build (the zip's entries, the build
# tools that honour SOURCE_DATE_EPOCH).
SOURCE_DATE_EPOCH=$(date -d "$(dpkg-parsechangelog -l debian/changelog -S Date)" +%s)
export SOURCE_DATE_EPOCH
version=$(dpkg-parsechangelog -l debian/changelog -S Version | sed -e 's/^[0-9]*://' -e 's/-[^-]*$//')

# Downloads one file of a source package from Debian's archive, checked against sha256.
archive=${RAVOK_DEBIAN_ARCHIVE:-http://deb.debian.org/debian}
download() {  # pool-folder file sha256
  local folder=$1 file=$2 sum=$3
  if [ -f "$sources/$file" ] && sha256sum --status -c <<<"$sum  $sources/$file"; then
    return 0
  fi
  rm -f "$sources/$file"
  if ! /usr/lib/apt/apt-helper -o APT::Sandbox::User=root download-file \
      "$archive/pool/main/$folder/$file" "$sources/$file" "SHA256:$sum" >/dev/null; then
    echo "build-windows: cannot get $file from $archive/pool/main/$folder/ with the" \
      "expected sha256; if Debian has replaced that version, pin the new one in" \
      "tools/windows/debian-sources" >&2
    return 1
  fi
}

# Gets a source package (its .dsc pinned by sha256, the rest by the .dsc's own
# checksums) and unpacks it with Debian's patches applied; prints its folder.
unpack_source() {  # package version dsc-sha256
  local package=$1 version=$2 sum=$3
  local upstream=${version#*:}
  local dsc=${package}_${upstream}.dsc
  local folder=${package:0:1}/$package
  [[ $package == lib* ]] && folder=${package:0:4}/$package
  download "$folder" "$dsc" "$sum"
  local file file_sum
  while read -r file_sum _ file; do
    download "$folder" "$file" "$file_sum"
  done < <(sed -n '/^Checksums-Sha256:/,/^[^ ]/{/^ /p}' "$sources/$dsc")
  local dir=$deps/src/$package-$upstream
  if [ ! -d "$dir" ]; then
    rm -rf "$dir.part"
    mkdir -p "$deps/src"
    # dpkg-source checks every tarball against the .dsc before unpacking.
    dpkg-source --no-check -x "$sources/$dsc" "$dir.part" >/dev/null ||
      { echo "build-windows: cannot unpack $dsc" >&2; return 1; }
    mv "$dir.part" "$dir"
  fi
  echo "$dir"
}

cross_cmake() {  # source-dir build-dir cmake-arguments...
  local src=$1 dir=$2
  shift 2
  cmake -G Ninja -S "$src" -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" "$@" >/dev/null
  cmake --build "$dir" -j "$jobs" >/dev/null
  cmake --install "$dir" >/dev/null
}

# The libraries, once for each pinned set of sources.
pins=$(grep -v '^#' tools/windows/debian-sources)
if [ "$(cat "$deps/built" 2>/dev/null)" != "$pins" ]; then
  echo "Building freeglut, GoogleTest, zlib and libpng for Windows"
  rm -rf "$prefix" "$deps/build" "$deps/built"
  declare -A dir
  while read -r package pinned sum; do
    dir[$package]=$(unpack_source "$package" "$pinned" "$sum")
  done <<<"$pins"
  cross_cmake "${dir[freeglut]}" "$deps/build/freeglut" -DFREEGLUT_BUILD_SHARED_LIBS=OFF \
    -DFREEGLUT_BUILD_STATIC_LIBS=ON -DFREEGLUT_BUILD_DEMOS=OFF
  cross_cmake "${dir[googletest]}" "$deps/build/googletest" -DBUILD_GMOCK=OFF
  # zlib as one static library (its own build would add a DLL that libpng could pick).
  mkdir -p "$deps/build/zlib" "$prefix/lib" "$prefix/include"
  for c in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast \
      inflate inftrees trees uncompr zutil; do
    x86_64-w64-mingw32-gcc-posix -O2 -c "${dir[zlib]}/$c.c" -o "$deps/build/zlib/$c.o"
  done
  x86_64-w64-mingw32-ar rcsD "$prefix/lib/libz.a" "$deps/build/zlib"/*.o
  install -m 644 "${dir[zlib]}/zlib.h" "${dir[zlib]}/zconf.h" "$prefix/include/"
  cross_cmake "${dir[libpng1.6]}" "$deps/build/libpng" -DPNG_SHARED=OFF -DPNG_STATIC=ON \
    -DPNG_TESTS=OFF -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"
  echo "$pins" >"$deps/built"
fi

# The build machine's own tool that makes a build input, the icon: the one a Linux build
# already made when RAVOK_HOST_MAKE_ICONS names it, else one built here.
make_icons=${RAVOK_HOST_MAKE_ICONS:-}
if [ -z "$make_icons" ] || [ ! -x "$make_icons" ]; then
  host=$out/host
  cmake -G Ninja -B "$host" -DCMAKE_BUILD_TYPE=Release -DRAVOK_TESTS=OFF -DRAVOK_BENCH=OFF \
    -DRAVOK_MANUAL=OFF >/dev/null
  cmake --build "$host" -j "$jobs" --target make-icons >/dev/null
  make_icons=$host/tools/make-icons/make-icons
fi
make_icons=$(realpath "$make_icons")

cross=$out/cross
# Optimized as the Linux build is (-O2), without debugging information: the player's
# copy would be stripped of it anyway, and leaving it out makes the build quicker.
cmake -G Ninja -B "$cross" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_PREFIX_PATH="$prefix" \
  -DRAVOK_TESTS=$with_tests -DRAVOK_BENCH=OFF -DRAVOK_MANUAL=OFF \
  -DRAVOK_HOST_MAKE_ICONS="$make_icons" \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$source_tree/tools/windows/wine-run" >/dev/null
cmake --build "$cross" -j "$jobs"

# What a player gets: the executable without its debugging sections, and the zip.
x86_64-w64-mingw32-strip -o "$out/ravok.exe" "$cross/ravok.exe"
stage=$out/zip
rm -rf "$stage"
mkdir -p "$stage"
cp "$out/ravok.exe" "$stage/ravok.exe"
cp "$cross/packaging/windows/README.txt" "$stage/README.txt"
sed 's/$/\r/' COPYING >"$stage/COPYING.txt"
zip_file=$out/ravok-$version-windows-x64.zip
rm -f "$zip_file"
# Same bytes every time: entries in a fixed order, dated by the release in UTC, with no
# extra fields (owners, Unix times).
find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
(cd "$stage" && TZ=UTC zip -q -X -D "$zip_file" ravok.exe README.txt COPYING.txt)

# The installer of the same three files (packaging/windows/ravok.nsi.in).
setup=$out/ravok-$version-windows-x64-setup.exe
rm -f "$setup"
makensis -V2 -WX -DSTAGE="$stage" -DOUTFILE="$setup" "$cross/packaging/windows/ravok.nsi"
echo "build-windows: $out/ravok.exe, $zip_file, $setup"

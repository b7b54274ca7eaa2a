#!/usr/bin/env bash
# Installs the game from a build folder into a temporary prefix and builds its Debian
# package, then checks what a user would get: the binary starts (far enough to say that
# there is no display), the desktop entry and the AppStream metainfo validate and agree
# with each other, every icon size is a PNG of that size, and the package holds exactly
# these files and depends on the libraries the binary links. Needs no display and no
# standard input. Usage: tools/check-install.sh [BUILD-FOLDER]   (default: build)
# Ends with a line "N checks passed, N failed"; exit code 0 when none failed.
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
app_id=io.github.ravok.Ravok
icon_sizes=(16 32 48 64 128 256)

passed=0
failures=0
check() {  # description, command...
  local what=$1
  shift
  local output
  if output=$("$@" 2>&1 </dev/null); then
    echo "ok   $what"
    passed=$((passed + 1))
  else
    echo "FAIL $what"
    [ -n "$output" ] && sed 's/^/     /' <<<"$output"
    failures=$((failures + 1))
  fi
}
finish() {
  echo "$passed checks passed, $failures failed"
  [ "$failures" -eq 0 ]
  exit
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

[ -f "$build/CMakeCache.txt" ] || cmake -G Ninja -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
check "the game and its icons build" cmake --build "$build" --target ravok ravok-icons
check "the manual page builds" cmake --build "$build" --target ravok-manual
check "cmake --install into a temporary prefix" cmake --install "$build" --prefix "$prefix"
[ "$failures" -eq 0 ] || finish

# The game says in one line that it needs a display, and exits 1.
no_display() {
  local out status
  out=$(env -u DISPLAY timeout 20 "$1" 2>&1)
  status=$?
  [ "$status" -eq 1 ] && grep -q '^ravok: no X display found' <<<"$out" && return 0
  echo "exit code $status, said: $out"
  return 1
}
check "bin/ravok runs and reports the missing display" no_display "$prefix/bin/ravok"

desktop=$prefix/share/applications/$app_id.desktop
metainfo=$prefix/share/metainfo/$app_id.metainfo.xml
check "the desktop entry validates" desktop-file-validate "$desktop"
key() { sed -n "s/^$1=//p" "$desktop"; }
same() {  # expected, actual
  [ "$1" = "$2" ] || { echo "expected '$1', found '$2'"; return 1; }
}
check "the entry's window class is the game window's" same Ravok "$(key StartupWMClass)"
check "the entry's icon is the installed icon's name" same "$app_id" "$(key Icon)"
check "the entry starts the installed binary" test -x "$prefix/bin/$(key Exec | cut -d' ' -f1)"

icon_is() {  # path, size
  local kind
  kind=$(file -b "$1") || return 1
  same "PNG image data, $2 x $2, 8-bit/color RGBA, non-interlaced" "$kind"
}
for size in "${icon_sizes[@]}"; do
  check "icon ${size}x$size is a PNG of that size" \
    icon_is "$prefix/share/icons/hicolor/${size}x$size/apps/$app_id.png" "$size"
done

check "the metainfo validates" appstreamcli validate --no-net "$metainfo"
check "the metainfo names the desktop entry" \
  grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo"

# The package: built from the same install rules, into the work folder.
check "cpack -G DEB builds the package" \
  cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package"
debs=("$work"/package/ravok_*.deb)
deb=${debs[0]}
[ -f "$deb" ] || finish

field() { dpkg-deb --field "$deb" "$1"; }
check "the package is named ravok" same ravok "$(field Package)"
check "the package is in the games section" same games "$(field Section)"
check "the package names a maintainer" test -n "$(field Maintainer)"
check "the package has a description" test -n "$(field Description)"
check "dpkg-deb --info lists the dependencies" grep -q '^ Depends: ' <(dpkg-deb --info "$deb")
depends_on() {  # pattern of a package name among the Depends alternatives
  tr ',|' '\n\n' <<<"$(field Depends)" | sed 's/^ *//' | grep -qE "^($1)( |$)" ||
    { echo "Depends: $(field Depends)"; return 1; }
}
check "it depends on freeglut" depends_on 'libglut[0-9.]*'
check "it depends on OpenGL" depends_on 'libgl1|libglx0|libopengl0'
check "it depends on GLU" depends_on 'libglu1-mesa|libglu1'
check "it depends on Xlib" depends_on 'libx11-6'

# Exactly the game, its entry, its metainfo and its icons, under /usr.
expected() {
  echo ./usr/bin/ravok
  echo "./usr/share/applications/$app_id.desktop"
  for size in "${icon_sizes[@]}"; do
    echo "./usr/share/icons/hicolor/${size}x$size/apps/$app_id.png"
  done
  echo ./usr/share/man/man6/ravok.6
  echo "./usr/share/metainfo/$app_id.metainfo.xml"
}
package_files() { dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort; }
check "dpkg-deb --contents lists exactly the installed files" \
  diff <(expected | sort) <(package_files)

dpkg-deb -x "$deb" "$work/unpacked"
check "the packaged binary runs and reports the missing display" \
  no_display "$work/unpacked/usr/bin/ravok"
check "the packaged binary is stripped" \
  grep -q ', stripped' <(file -b "$work/unpacked/usr/bin/ravok")

finish

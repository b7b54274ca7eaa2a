#!/usr/bin/env bash
# Checks what a user gets, both ways the game is installed.
# - cmake --install from a build folder into a temporary prefix: the binary answers
#   --help and --version and otherwise says that there is no display, the desktop entry
#   and the AppStream metainfo validate and agree, every icon size is a PNG of that
#   size, the manual page is there.
# - A copy of the tree without debian/ configures, with the version and date given to
#   CMake or else a default and a warning.
# - The Debian package, built as the README says (dpkg-buildpackage -us -uc -b) in a
#   copy of the source tree, since it writes its output next to the tree: lintian
#   passes it, it holds exactly the expected files with the expected fields, and,
#   unpacked into a throwaway root, the game runs from /usr/games, the manual page
#   renders with its sections, the desktop files validate, and versions and dates
#   agree with debian/changelog. A second build in another folder, at another time,
#   with another umask and time zone, must give byte-identical packages.
# Needs no display and no standard input. Usage: tools/check-install.sh [BUILD-FOLDER]
# (default: build). Ends with a line "N checks passed, N failed"; exit code 0 when none
# failed.
set -uo pipefail
cd "$(dirname "$0")/.."
source_tree=$PWD
build=${1:-build}
app_id=io.github.ravok.Ravok
icon_sizes=(16 32 48 64 128 256)

source tools/checks.sh

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

# What debian/changelog says, which everything else must repeat.
package_version=$(dpkg-parsechangelog -l debian/changelog -S Version)
# dpkg leaves the epoch out of file names.
file_version=${package_version#*:}
version=$(sed -e 's/^[0-9]*://' -e 's/-[^-]*$//' <<<"$package_version")
release_date=$(date -u -d "$(dpkg-parsechangelog -l debian/changelog -S Date | cut -d' ' -f2-4)" +%F)

same() {  # expected, actual
  [ "$1" = "$2" ] || { echo "expected '$1', found '$2'"; return 1; }
}
# Runs a binary without a display and standard input; sets out, err and status.
run_bare() {
  local binary=$1
  shift
  out=$(env -u DISPLAY timeout 20 "$binary" "$@" 2>"$work/stderr" </dev/null)
  status=$?
  err=$(cat "$work/stderr")
}
# The version on the first line, then the copyright notice and the license.
answers_version() {
  run_bare "$1" --version
  same "0 ravok $version ''" "$status $(head -1 <<<"$out") '$err'" &&
    grep -q '^Copyright (C) 2026 The Ravok Team$' <<<"$out" &&
    grep -q 'GNU GPL version 2 or later' <<<"$out" ||
    { echo "said: $out"; return 1; }
}
answers_help() {
  run_bare "$1" --help
  same "0 Usage: ravok [--help | --version] ''" "$status $(head -1 <<<"$out") '$err'" &&
    grep -q -- '--version  print the version and exit' <<<"$out" ||
    { echo "said: $out"; return 1; }
}
# Without an option the game itself starts, says in one line that it needs a display,
# and exits 1.
no_display() {
  run_bare "$1"
  [ "$status" -eq 1 ] && grep -q '^ravok: no X display found' <<<"$err" && [ -z "$out" ] && return 0
  echo "exit code $status, said: $out$err"
  return 1
}
metainfo_release() {  # metainfo file
  same "<release version=\"$version\" date=\"$release_date\"/>" \
    "$(grep -o '<release [^>]*>' "$1")"
}

[ -f "$build/CMakeCache.txt" ] || cmake -G Ninja -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
check "the game, its icons and its manual page build" \
  cmake --build "$build" --target ravok ravok-icons ravok-manual
check "cmake --install into a temporary prefix" cmake --install "$build" --prefix "$prefix"
[ "$failures" -eq 0 ] || finish

check "bin/ravok --version prints 'ravok $version' and the license, no display needed" answers_version "$prefix/bin/ravok"
check "bin/ravok --help prints the usage, no display needed" answers_help "$prefix/bin/ravok"
check "bin/ravok runs and reports the missing display" no_display "$prefix/bin/ravok"
check "the manual page is installed in section 6" test -s "$prefix/share/man/man6/ravok.6"

desktop=$prefix/share/applications/$app_id.desktop
metainfo=$prefix/share/metainfo/$app_id.metainfo.xml
check "the desktop entry validates" desktop-file-validate "$desktop"
key() { sed -n "s/^$1=//p" "$desktop"; }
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
check "the metainfo's release is the changelog's version and date" metainfo_release "$metainfo"
check "the metainfo names no address" bash -c "! grep -E 'https?://' '$metainfo'"
check "the metainfo's license is the GPL, version 2 or later" \
  grep -q '<project_license>GPL-2.0-or-later</project_license>' "$metainfo"

# The package. The copy holds what git tracks plus new files it does not ignore, so
# that local changes are built too but no build folder is.
copy_tree() {  # destination
  mkdir -p "$1"
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z --cached --others --exclude-standard |
      while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
      tar --null -T - -cf - | tar -C "$1" -xf -
  else
    tar --exclude='./build*' --exclude='./obj-*' --exclude='./fuzz-*' -cf - . | tar -C "$1" -xf -
  fi
}
# A tree without debian/ (a packager's own packaging instead) still configures: with the
# version and date given to CMake, or else with a default and a warning that says so.
configure_bare() {  # the metainfo's expected release, whether a warning is expected, cmake arguments...
  local expected=$1 warns=$2 folder=$work/bare
  shift 2
  rm -rf "$folder" "$folder.log"
  { copy_tree "$folder/src" && rm -r "$folder/src/debian"; } || return 1
  SOURCE_DATE_EPOCH=1700000000 cmake -G Ninja -S "$folder/src" -B "$folder/build" \
    -DRAVOK_TESTS=OFF -DRAVOK_BENCH=OFF "$@" >"$folder.log" 2>&1 || { tail -n 20 "$folder.log"; return 1; }
  same "$expected" "$(grep -o '<release [^>]*>' "$folder/build/packaging/$app_id.metainfo.xml")" ||
    return 1
  local warned=no
  grep -q 'debian/changelog is missing' "$folder.log" && warned=yes
  same "$warns" "$warned" || { cat "$folder.log"; return 1; }
}
check "a tree without debian/ configures with the version and date given to CMake" \
  configure_bare '<release version="2.3.4" date="2031-02-03"/>' no \
  -DRAVOK_VERSION=2.3.4 -DRAVOK_RELEASE_DATE=2031-02-03
check "a tree without debian/ configures without them: version unknown, the build's date" \
  configure_bare '<release version="unknown" date="2023-11-14"/>' yes

deb=$work/first/ravok_${file_version}_$(dpkg --print-architecture).deb
# Without the package every check below would be skipped: a build that did not write it
# has failed.
build_package() {  # folder to build in; the log goes next to it
  copy_tree "$1" || return 1
  (cd "$1" && dpkg-buildpackage -us -uc -b) >"$1.log" 2>&1 || { tail -n 40 "$1.log"; return 1; }
  [ -f "$deb" ] || { echo "no $(basename "$deb") among: $(ls "$(dirname "$1")" | tr '\n' ' ')"; return 1; }
}
started=$SECONDS
check "dpkg-buildpackage -us -uc -b builds the package in a copy of the tree" \
  build_package "$work/first/ravok"
echo "     (the build took $((SECONDS - started)) s)"
[ -f "$deb" ] || finish
# lintian's temporary files go where the script removes them.
mkdir -p "$work/tmp"
check "lintian --fail-on error,warning passes the package and its debug symbols" \
  env TMPDIR="$work/tmp" lintian --fail-on error,warning "$work/first/ravok_${file_version}_"*.changes

field() { dpkg-deb --field "$deb" "$1"; }
check "the package is named ravok" same ravok "$(field Package)"
check "the package's version is the changelog's" same "$package_version" "$(field Version)"
check "the package is in the games section" same games "$(field Section)"
check "the package names a maintainer" test -n "$(field Maintainer)"
check "the package has a description" test -n "$(field Description)"
depends_on() {  # pattern of a package name among the Depends alternatives
  tr ',|' '\n\n' <<<"$(field Depends)" | sed 's/^ *//' | grep -qE "^($1)( |$)" ||
    { echo "Depends: $(field Depends)"; return 1; }
}
check "it depends on freeglut" depends_on 'libglut[0-9.]*'
check "it depends on OpenGL" depends_on 'libgl1|libglx0|libopengl0'
check "it depends on GLU" depends_on 'libglu1-mesa|libglu1'
check "it depends on Xlib" depends_on 'libx11-6'

# Exactly the game, its manual page, entry, metainfo and icons, and the two files every
# Debian package carries.
expected() {
  echo ./usr/games/ravok
  echo "./usr/share/applications/$app_id.desktop"
  echo ./usr/share/doc/ravok/changelog.gz
  echo ./usr/share/doc/ravok/copyright
  for size in "${icon_sizes[@]}"; do
    echo "./usr/share/icons/hicolor/${size}x$size/apps/$app_id.png"
  done
  echo ./usr/share/man/man6/ravok.6.gz
  echo "./usr/share/metainfo/$app_id.metainfo.xml"
}
package_files() { dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort; }
check "dpkg-deb --contents lists exactly the expected files" \
  diff <(expected | sort) <(package_files)

root=$work/root
dpkg-deb -x "$deb" "$root"
check "/usr/games/ravok --version prints 'ravok $version' and the license, no display needed" \
  answers_version "$root/usr/games/ravok"
check "/usr/games/ravok --help prints the usage, no display needed" \
  answers_help "$root/usr/games/ravok"
check "/usr/games/ravok runs and reports the missing display" no_display "$root/usr/games/ravok"
check "the packaged binary is stripped" \
  grep -q ', stripped' <(file -b "$root/usr/games/ravok")

desktop=$root/usr/share/applications/$app_id.desktop
metainfo=$root/usr/share/metainfo/$app_id.metainfo.xml
check "the packaged desktop entry validates" desktop-file-validate "$desktop"
# A desktop session on Debian has the login PATH, /usr/games included.
on_login_path() {
  local command dir
  command=$(key Exec | cut -d' ' -f1)
  for dir in /usr/local/bin /usr/bin /bin /usr/local/games /usr/games; do
    [ -x "$root$dir/$command" ] && return 0
  done
  echo "Exec=$(key Exec) is on no directory of the login PATH in the package"
  return 1
}
check "the packaged entry's command is found on Debian's login PATH" on_login_path
# The one note kept, cid-contains-uppercase-letter: the id ends in the game's name in
# CamelCase, as the reverse-DNS convention does; changing it renames every file.
validate_pedantic() {
  local out
  out=$(appstreamcli validate --pedantic --no-net "$1") || { echo "$out"; return 1; }
  ! grep -E '^[EWIP]: ' <<<"$out" | grep -v ": cid-contains-uppercase-letter $app_id\$"
}
check "the packaged metainfo validates with no pedantic note but the known one" \
  validate_pedantic "$metainfo"
check "the packaged metainfo's release is the changelog's version and date" \
  metainfo_release "$metainfo"

man_page=$root/usr/share/man/man6/ravok.6.gz
MANWIDTH=80 MANPAGER=cat PAGER=cat man --warnings -l "$man_page" >"$work/man.txt" 2>"$work/man.err"
check "man -l renders the manual page without a warning" \
  bash -c "[ -s '$work/man.txt' ] && ! [ -s '$work/man.err' ] || cat '$work/man.err'"
has_sections() {
  local section missing=()
  for section in NAME SYNOPSIS DESCRIPTION "HOW TO PLAY" OPTIONS ENVIRONMENT FILES \
    "EXIT STATUS" BUGS; do
    grep -qx "$section" "$work/man.txt" || missing+=("$section")
  done
  [ ${#missing[@]} -eq 0 ] || { echo "missing sections: ${missing[*]}"; return 1; }
}
check "the manual page has its sections" has_sections
mentions() {  # fixed strings the page must hold
  local text missing=()
  for text in "$@"; do grep -qF -- "$text" "$work/man.txt" || missing+=("$text"); done
  [ ${#missing[@]} -eq 0 ] || { echo "not found: ${missing[*]}"; return 1; }
}
check "the manual page names the game, its options, keys and exit codes" \
  mentions "ravok - a text adventure" "--help" "--version" "QUIT" "Pause" "Break" \
  "Closing the window" "chain file" "deletes it" "130"
check "the manual page's footer has the changelog's version and date" \
  grep -qE "^ravok $version[[:space:]]+$release_date[[:space:]]+ravok\(6\)$" "$work/man.txt"

# The same commit again, elsewhere and otherwise: it must make the same bytes.
started=$SECONDS
again() {
  copy_tree "$work/second/build-of-ravok" || return 1
  (cd "$work/second/build-of-ravok" && umask 0002 &&
    TZ=XYZ-13 faketime -f +3d dpkg-buildpackage -us -uc -b) >"$work/second.log" 2>&1 ||
    { tail -n 40 "$work/second.log"; return 1; }
  local name
  for name in ravok ravok-dbgsym; do
    name=${name}_${file_version}_$(dpkg --print-architecture).deb
    cmp "$work/first/$name" "$work/second/$name" || return 1
  done
}
check "a second build, in another folder, 3 days later, gives identical packages" again
echo "     (the second build took $((SECONDS - started)) s)"
(cd "$work" && sha256sum first/*.deb second/*.deb 2>/dev/null | sed 's/^/     /')

finish

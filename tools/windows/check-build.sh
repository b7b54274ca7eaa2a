#!/usr/bin/env bash
# Checks what tools/build-windows.sh leaves, as a Windows player receives it: ravok.exe
# is one windowed program that needs only Windows' own DLLs and asks for a 1 ms timer,
# it carries the game's icon in every size, the version of debian/changelog and a
# manifest that declares it DPI-aware and asks for the current common controls; the zip
# holds exactly that program, a README.txt with Windows line ends and the license; the
# installer is a 64-bit program with the game's icon and version that asks for no
# administrator rights (what it installs is tested under Wine).
# Usage: tools/windows/check-build.sh [BUILD-FOLDER] (default: build-windows). Ends with
# a line "N checks passed, N failed"; exit code 0 when none failed.
set -uo pipefail
cd "$(dirname "$0")/../.."
out=${1:-build-windows}
exe=$out/ravok.exe

source tools/checks.sh

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
version=$(dpkg-parsechangelog -l debian/changelog -S Version | sed -e 's/^[0-9]*://' -e 's/-[^-]*$//')
x86_64-w64-mingw32-objdump -p "$exe" >"$work/headers" 2>&1
x86_64-w64-mingw32-windres -i "$exe" -O rc >"$work/resources.rc" 2>&1

only_windows_dlls() {
  local dlls unexpected
  dlls=$(sed -n 's/^\tDLL Name: //p' "$work/headers")
  unexpected=$(grep -vixE 'advapi32|gdi32|glu32|kernel32|msvcrt|opengl32|user32|winmm' \
    <<<"$(sed 's/\.dll$//I' <<<"$dlls")")
  [ -n "$dlls" ] && [ -z "$unexpected" ] || { echo "imports: $(tr '\n' ' ' <<<"$dlls")"; return 1; }
}
check "ravok.exe imports only Windows' own DLLs" only_windows_dlls
check "ravok.exe is a windowed program (no console window from Explorer)" \
  grep -q 'Subsystem.*Windows GUI' "$work/headers"
check "ravok.exe asks for the 1 ms timer period (it imports timeBeginPeriod)" \
  grep -q 'timeBeginPeriod' "$work/headers"

icon_sizes() {
  local sizes
  sizes=$(sed -n '/"GLUT_ICON" 14/,/^END/p' "$work/resources.rc" | grep -o '"\\[0-7]*\\' |
    sed 's/"\\//; s/\\$//' | while read -r octal; do echo $((8#$octal)); done | tr '\n' ' ')
  # 0 stands for 256 in an icon directory.
  [ "$sizes" = "16 32 48 64 128 0 " ] || { echo "sizes: $sizes"; return 1; }
}
check "ravok.exe carries the icon as GLUT_ICON at 16, 32, 48, 64, 128 and 256 pixels" icon_sizes
check "the version resource says $version" \
  grep -q "VALUE \"FileVersion\", \"$version\"" "$work/resources.rc"
check "the version resource names the copyright and the license" \
  grep -q 'VALUE "LegalCopyright", "Copyright (C) 2026 The Ravok Team. GNU GPL version 2 or later."' \
  "$work/resources.rc"

# The manifest, put back together from the resource's strings.
sed -n '/^1 24 /,/^END/p' "$work/resources.rc" | sed -n 's/^  "\(.*\)"$/\1/p' |
  perl -pe 's/""/"/g; s/\\n/\n/g; chomp' >"$work/manifest.xml"
check "the manifest is well-formed XML" xmllint --noout "$work/manifest.xml"
check "the manifest declares the program DPI-aware, per monitor" \
  grep -q '<dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true/pm</dpiAware>' \
  "$work/manifest.xml"
check "the manifest asks for the current common controls (version 6)" \
  grep -q 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' "$work/manifest.xml"
check "the manifest asks for no administrator rights" \
  grep -q 'requestedExecutionLevel level="asInvoker"' "$work/manifest.xml"

zip=$out/ravok-$version-windows-x64.zip
check "the zip lists ravok.exe, README.txt and COPYING.txt" \
  bash -c "[ \"\$(unzip -Z1 '$zip' | tr '\n' ' ')\" = 'ravok.exe README.txt COPYING.txt ' ]"
unzip -q "$zip" -d "$work/zip" 2>/dev/null
check "the zip's ravok.exe is the build's" cmp "$work/zip/ravok.exe" "$exe"
check "README.txt has Windows line ends, every one" \
  bash -c "[ \$(grep -c \$'\\r\$' '$work/zip/README.txt') -eq \$(wc -l <'$work/zip/README.txt') ]"
check "README.txt names the version and the license" \
  bash -c "grep -q 'The Ravok $version' '$work/zip/README.txt' && grep -q 'GNU General Public License' '$work/zip/README.txt'"
check "COPYING.txt is the GNU GPL version 2" \
  bash -c "tr -d '\\r' <'$work/zip/COPYING.txt' | cmp - COPYING"

# The installer, beside the zip, of the same files.
setup=$out/ravok-$version-windows-x64-setup.exe
x86_64-w64-mingw32-objdump -p "$setup" >"$work/setup-headers" 2>&1
x86_64-w64-mingw32-windres -i "$setup" -O rc >"$work/setup.rc" 2>&1
check "the installer is a 64-bit windowed program" \
  bash -c "grep -q 'file format pei-x86-64' '$work/setup-headers' && grep -q 'Subsystem.*Windows GUI' '$work/setup-headers'"
# The images of the icon resources, one checksum each, in order.
icon_images() {
  awk '/^[0-9]+ 3 \/\* RT_ICON \*\//{inside=1; body=""; next}
       inside && /^END/{inside=0; print body | "sha256sum"; close("sha256sum"); next}
       inside{body=body $0 "\n"}' "$1" | sort
}
same_icon() {
  [ -n "$(icon_images "$work/resources.rc")" ] &&
    [ "$(icon_images "$work/resources.rc")" = "$(icon_images "$work/setup.rc")" ]
}
check "the installer carries the game's icon, the same images as ravok.exe" same_icon
check "the installer's version resource says $version" \
  bash -c "grep -q 'VALUE \"ProductVersion\", \"$version\"' '$work/setup.rc' && grep -q 'VALUE \"FileVersion\", \"$version\"' '$work/setup.rc'"
# Its manifest is kept as plain text in the program.
check "the installer asks for no administrator rights" \
  grep -aq 'requestedExecutionLevel level="asInvoker"' "$setup"

finish

#!/usr/bin/env bash
# Writes the seed corpus of the chain-file fuzz target, tests/fuzz/chain_file_seeds/:
# well-formed chain files made with tools/chain-file (every record kind, every screen
# mode) and one file for each kind of damage that docs/chain-file.md lists, made with
# the tool and then cut or patched.
#   tools/make-chain-seeds.sh [CHAIN-FILE]   (default build/tools/chain-file/chain-file)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tool=${1:-$root/build/tools/chain-file/chain-file}
out=$root/tests/fuzz/chain_file_seeds
if [ ! -x "$tool" ]; then
  echo "no $tool: build it first (cmake --build build --target chain-file)" >&2
  exit 2
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
rm -rf "$out"
mkdir -p "$out"

# make NAME DIRECTORY [RECORD ...]: a well-formed chain file.
make() {
  name=$1
  shift
  "$tool" "$out/$name" "$@"
}
# word VALUE: a 32-bit little-endian word.
word() {
  printf "$(printf '\\%03o\\%03o\\%03o\\%03o' $(($1 & 255)) $(($1 >> 8 & 255)) \
    $(($1 >> 16 & 255)) $(($1 >> 24 & 255)))"
}
# cut NAME FROM BYTES: the first BYTES bytes of seed FROM.
cut() { head -c "$3" "$out/$2" >"$out/$1"; }
# patch NAME FROM OFFSET VALUE: seed FROM with the word at byte OFFSET replaced.
patch() {
  { head -c "$3" "$out/$2"; word "$4"; tail -c +"$(($3 + 5))" "$out/$2"; } >"$tmp/patched"
  mv "$tmp/patched" "$out/$1"
}
size() { wc -c <"$out/$1"; }

# Directory "/d": the first record starts at byte 10, its length word at 14.
first=10

# Well-formed: the directory alone, then every record kind on the screens of every mode.
make directory_only /var/games
make text_screen /home/player screen 0 10 5 \
  text 0 10 5 0x1E $'Saved\nscreen' text 1 10 5 7 'page one' \
  colours 0 14 1 cursor 0 3 5 2 4 pages 1 0
make text_screen_as_it_is /d screen 0 palette 0 0xFF102030 0xFF405060 \
  text 3 80 25 0x4F 'page three' colours 0 31 7 cursor 0 25 80 1 25 pages 7 3
make text_page_beyond_eight /d screen 0 10 5 text 9 10 5 0x70 ninth pages 9 9 cursor 9 5 10 1 5
make text_sizes /d screen 0 80 50 screen 0 40 43 cursor 0 43 40 1 43 screen 0 1 1 cursor 0 1 1 1 1
make mode_13 /tmp screen 13 palette 250 0xFF030201 0xFF060504 colours 0 200 3 \
  cursor 0 25 40 1 25 pages 0 0
make mode_1 /d screen 1 40 25 colours 0 3 0 palette 0 0xFF000000 0xFFFFFFFF 0xFF00FF00 0xFFFF0000
make mode_2 /d screen 2 colours 0 1 0 cursor 0 25 80 1 25
make mode_7 /d screen 7 40 25 colours 0 15 4 palette 15 0xFF123456
make mode_8 /d screen 8 colours 0 15 1 cursor 0 12 40 5 20
make mode_9 /d screen 9 80 25 colours 0 15 0 cursor 0 25 80 1 25
make mode_10 /d screen 10 colours 0 3 0 palette 4 1 2 3 4
make mode_11 /d screen 11 80 30 colours 0 1 0 palette 1 0xFFFF0000
make mode_12 /d screen 12 80 30 palette 0 0xFF102030 cursor 0 30 80 1 30 pages 0 0

# Damaged before the records: nothing is restored.
: >"$out/empty"
cut short directory_only 3
cut header_only directory_only 4
cut directory_cut_short directory_only 13
patch length_2_31 directory_only 4 2147483648
patch length_2_32_minus_1 directory_only 4 4294967295
patch length_above_65535 directory_only 4 65536

# Damaged records: those before stay, reading stops. Each starts with a good record.
good="colours 0 2 0"
make directory_empty '' $good
make directory_zero_byte /ab_cd $good
{ head -c 11 "$out/directory_zero_byte"; printf '\000'; tail -c +13 "$out/directory_zero_byte"; } \
  >"$tmp/zero" && mv "$tmp/zero" "$out/directory_zero_byte"
make base /d $good
patch tag_unknown base $first 300
patch tag_below_the_first base $first 255
patch length_not_allowed base $((first + 4)) 8
patch end_with_payload base $((first + 24)) 4
cut record_without_length base $((first + 6))
cut record_cut_short base $((first + 14))
cut no_end_record base $((first + 20))
cut no_trailer base $(($(size base) - 4))
{ cat "$out/base"; printf 'after the end'; } >"$out/bytes_after_the_end"
rm "$out/base"
make palette_past_256 /d $good palette 255 1 2
make palette_too_long /d $good palette 0 $(seq 1 257)
printf 'abc' >"$tmp/three"
make page_wrong_size /d $good page 0 "$tmp/three"
make page_too_far /d screen 0 10 5 $good text 70000 10 5 7 far
make page_length_below_4 /d $good pages 0 0
patch page_length_below_4 page_length_below_4 $((first + 20)) 257
patch page_length_below_4 page_length_below_4 $((first + 24)) 2
make pages_missing /d $good pages 9 0
make colours_foreground_too_high /d $good colours 0 32 0
make colours_background_too_high /d $good colours 0 0 8
make colours_beyond_the_palette /d screen 13 $good colours 0 256 0
make colours_missing_page /d $good colours 9 1 1
make cursor_row_outside /d $good cursor 0 26 1 1 25
make cursor_column_outside /d $good cursor 0 1 81 1 25
make cursor_window_upside_down /d $good cursor 0 5 1 6 4
make cursor_window_top_0 /d $good cursor 0 1 1 0 5
make cursor_missing_page /d $good cursor 9 1 1 1 25
make screen_mode_5 /d $good screen 5
make screen_mode_14 /d $good screen 14
make screen_mode_negative /d $good screen -1
make screen_pixel_text_size /d $good screen 12 80 60
make screen_text_width_0 /d $good screen 0 0 25
make screen_text_width_256 /d $good screen 0 256 25
ls "$out" | wc -l

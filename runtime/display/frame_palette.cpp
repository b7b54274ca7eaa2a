// Pixel pages into frames: palette pages through their palette, 32-bit pages as they are.
#include <cstring>
#include <vector>

#include "runtime/display/frame_convert.h"
#include "runtime/display/frame_page_read.h"
#include "runtime/display/frame_ring.h"
#include "runtime/display/images.h"
#include "runtime/display/palettes.h"
#include "runtime/platform/platform.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Defined only on x86 builds. It gates the shuffle converters and their processor checks, so other
// targets compile only the plain table loop.
#define RAVOK_BYTE_SHUFFLE 1
#endif

namespace {

// What the palette converter remembers between frames. The next call compares the page against it
// to decide whether a new frame is needed.
struct PaletteFrameState {
  // One index byte per pixel, width * height bytes. A size that no longer matches means the page
  // was resized, so the copy is reallocated and read whole.
  std::vector<uint8_t> saved_pixels;  // the page's pixels as last converted
  // Only the first 1 << bits_per_pixel entries are written or compared. They are stored only once
  // a frame slot has been taken.
  uint32_t saved_pixel_palette[256] = {};  // its palette entries in use, as last converted
};

// A single copy at file scope. Only the frame builder touches it, and the builder never runs on
// two threads at once.
PaletteFrameState state;

// The plain lookup works for any index from 0 to 255. The shuffle paths use it for blocks holding
// a larger index and for the short tail.
void convert_scalar(uint32_t* frame, const uint8_t* pixels, std::size_t n,
                    const uint32_t palette[256]) {
  for (std::size_t i = 0; i < n; ++i) frame[i] = palette[pixels[i]];
}

#ifdef RAVOK_BYTE_SHUFFLE
// Sixteen pixels at a time: each byte of the colour (blue, green, red, alpha) is looked up
// in a 16-entry table by one byte shuffle, and the four results are interleaved back into
// 32-bit pixels. A block with an index of 16 or more takes the table instead.
__attribute__((target("ssse3,sse4.1"))) void convert_shuffle(uint32_t* frame,
                                                             const uint8_t* pixels,
                                                             std::size_t n,
                                                             const uint32_t palette[256]) {
  // Byte plane b holds byte b of each of the first 16 entries. Entry 0xFF112233 gives blue 0x33,
  // green 0x22, red 0x11 and alpha 0xFF.
  alignas(16) uint8_t planes[4][16];
  for (int i = 0; i < 16; ++i) {
    for (int b = 0; b < 4; ++b) planes[b][i] = static_cast<uint8_t>(palette[i] >> (8 * b));
  }
  const __m128i blue = _mm_load_si128(reinterpret_cast<const __m128i*>(planes[0]));
  const __m128i green = _mm_load_si128(reinterpret_cast<const __m128i*>(planes[1]));
  const __m128i red = _mm_load_si128(reinterpret_cast<const __m128i*>(planes[2]));
  const __m128i alpha = _mm_load_si128(reinterpret_cast<const __m128i*>(planes[3]));
  // testz succeeds only when no index has any of its top four bits set, that is, when all 16
  // indices are below 16. A byte shuffle reads only the low four bits and zeroes on bit 7, so
  // index 17 would wrongly take entry 1.
  const __m128i high_bits = _mm_set1_epi8(static_cast<char>(0xF0));
  std::size_t i = 0;
  // Whole blocks of 16 pixels only. For n = 100, six blocks cover 96 pixels and the last 4 go to
  // the scalar tail.
  for (; i + 16 <= n; i += 16) {
    const __m128i index = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + i));
    if (!_mm_testz_si128(index, high_bits)) {
      convert_scalar(frame + i, pixels + i, 16, palette);
      continue;
    }
    const __m128i b = _mm_shuffle_epi8(blue, index);
    const __m128i g = _mm_shuffle_epi8(green, index);
    const __m128i r = _mm_shuffle_epi8(red, index);
    const __m128i a = _mm_shuffle_epi8(alpha, index);
    // Pairing the bytes and then the 16-bit halves builds blue, green, red, alpha pixels. The four
    // stores hold pixels 0-3, 4-7, 8-11 and 12-15, in that order.
    const __m128i bg_low = _mm_unpacklo_epi8(b, g);
    const __m128i bg_high = _mm_unpackhi_epi8(b, g);
    const __m128i ra_low = _mm_unpacklo_epi8(r, a);
    const __m128i ra_high = _mm_unpackhi_epi8(r, a);
    // Loads and stores are unaligned, so neither pointer needs more than its natural alignment.
    auto* out = reinterpret_cast<__m128i*>(frame + i);
    _mm_storeu_si128(out, _mm_unpacklo_epi16(bg_low, ra_low));
    _mm_storeu_si128(out + 1, _mm_unpackhi_epi16(bg_low, ra_low));
    _mm_storeu_si128(out + 2, _mm_unpacklo_epi16(bg_high, ra_high));
    _mm_storeu_si128(out + 3, _mm_unpackhi_epi16(bg_high, ra_high));
  }
  convert_scalar(frame + i, pixels + i, n - i, palette);
}

// The same with 32 pixels at a time. The unpacks work within each 128-bit half, so the
// halves are put back in pixel order at the end.
__attribute__((target("avx2"))) void convert_shuffle_wide(uint32_t* frame, const uint8_t* pixels,
                                                          std::size_t n,
                                                          const uint32_t palette[256]) {
  alignas(16) uint8_t planes[4][16];
  for (int i = 0; i < 16; ++i) {
    for (int b = 0; b < 4; ++b) planes[b][i] = static_cast<uint8_t>(palette[i] >> (8 * b));
  }
  // The four planes lie back to back as 16-byte rows. Each row is broadcast to both halves because
  // a 256-bit byte shuffle looks up only within its own 128-bit half.
  const auto* table = reinterpret_cast<const __m128i*>(planes);
  const __m256i blue = _mm256_broadcastsi128_si256(_mm_load_si128(table));
  const __m256i green = _mm256_broadcastsi128_si256(_mm_load_si128(table + 1));
  const __m256i red = _mm256_broadcastsi128_si256(_mm_load_si128(table + 2));
  const __m256i alpha = _mm256_broadcastsi128_si256(_mm_load_si128(table + 3));
  const __m256i high_bits = _mm256_set1_epi8(static_cast<char>(0xF0));
  std::size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i index = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + i));
    if (!_mm256_testz_si256(index, high_bits)) {
      convert_scalar(frame + i, pixels + i, 32, palette);
      continue;
    }
    const __m256i b = _mm256_shuffle_epi8(blue, index);
    const __m256i g = _mm256_shuffle_epi8(green, index);
    const __m256i r = _mm256_shuffle_epi8(red, index);
    const __m256i a = _mm256_shuffle_epi8(alpha, index);
    const __m256i bg_low = _mm256_unpacklo_epi8(b, g);   // pixels 0-7 | 16-23
    const __m256i bg_high = _mm256_unpackhi_epi8(b, g);  // pixels 8-15 | 24-31
    const __m256i ra_low = _mm256_unpacklo_epi8(r, a);
    const __m256i ra_high = _mm256_unpackhi_epi8(r, a);
    const __m256i p0 = _mm256_unpacklo_epi16(bg_low, ra_low);    // 0-3 | 16-19
    const __m256i p1 = _mm256_unpackhi_epi16(bg_low, ra_low);    // 4-7 | 20-23
    const __m256i p2 = _mm256_unpacklo_epi16(bg_high, ra_high);  // 8-11 | 24-27
    const __m256i p3 = _mm256_unpackhi_epi16(bg_high, ra_high);  // 12-15 | 28-31
    auto* out = reinterpret_cast<__m256i*>(frame + i);
    // 0x20 joins the low halves of both operands (pixels 0-3 and 4-7). 0x31 joins the high halves
    // (16-19 and 20-23). The four stores thus come out in pixel order 0-7, 8-15, 16-23 and 24-31.
    _mm256_storeu_si256(out, _mm256_permute2x128_si256(p0, p1, 0x20));
    _mm256_storeu_si256(out + 1, _mm256_permute2x128_si256(p2, p3, 0x20));
    _mm256_storeu_si256(out + 2, _mm256_permute2x128_si256(p0, p1, 0x31));
    _mm256_storeu_si256(out + 3, _mm256_permute2x128_si256(p2, p3, 0x31));
  }
  // The remaining 0 to 31 pixels go to the 16-pixel path. For n = 50, one wide block covers 32,
  // one narrow block covers 16, and 2 pixels take the table.
  convert_shuffle(frame + i, pixels + i, n - i, palette);
}

bool has_wide_byte_shuffle() {
  // The processor is queried once; the static keeps the answer for every later frame.
  static const bool supported = __builtin_cpu_supports("avx2");
  return supported;
}

bool has_byte_shuffle() {
  // The shuffle needs SSSE3, and the all-zero test needs SSE4.1.
  static const bool supported = __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("sse4.1");
  return supported;
}
#endif

}  // namespace

// Takes the widest path the processor offers. Every path gives the same pixels, because blocks
// that contain indices of 16 or more use the table.
void convert_palette_pixels(uint32_t* frame, const uint8_t* pixels, std::size_t n,
                            const uint32_t palette[256]) {
#ifdef RAVOK_BYTE_SHUFFLE
  if (has_wide_byte_shuffle()) return convert_shuffle_wide(frame, pixels, n, palette);
  if (has_byte_shuffle()) return convert_shuffle(frame, pixels, n, palette);
#endif
  convert_scalar(frame, pixels, n, palette);
}

FrameResult palette_page_frame(const RtImage& page, bool valid) {
  if (page.mode == 10) {
    // Mode 10's pseudo-colours blink: entries 0 to 3 follow the millisecond clock.
    const uint32_t phase = (platform::clock_ms() & 512) != 0 ? 1 : 0;
    // Entries 4 to 7 each hold a number for entries 0 to 3. Numbers 0 to 8 choose from the table
    // row that starts at phase * 9, and larger numbers leave the entry alone. For example, entry 5
    // holding 3 in phase 1 sets entry 1 to mono_pseudo_colours[12].
    for (uint32_t i = 0; i < 4; ++i) {
      const uint32_t colour = page.palette[i + 4];
      if (colour <= 8) page.palette[i] = mono_pseudo_colours[phase * 9 + colour];
    }
  }
  const std::size_t n = static_cast<std::size_t>(page.width) * page.height;
  // Only the entries the pixel depth can reach are read and compared. At 4 bits that is 16
  // entries, so changes in unused entries start no frame.
  const std::size_t used = std::size_t{1} << page.bits_per_pixel;
  uint32_t palette[256];
  read_page_memory(palette, page.palette, used * sizeof(uint32_t), false);

  // A freshly sized copy has nothing to compare against, so it counts as changed.
  bool pixels_changed = true;
  if (state.saved_pixels.size() == n) {
    // The comparing read copies from the first differing block on, so either way the saved copy
    // ends up equal to the page.
    pixels_changed = read_page_memory(state.saved_pixels.data(), page.data, n, true);
  } else {
    // On failure the copy is left empty, so the next call tries the resize again.
    if (!resize_saved_copy(state.saved_pixels, n)) return {FrameOutcome::failed, 0};
    read_page_memory(state.saved_pixels.data(), page.data, n, false);
  }
  const bool palette_changed =
      std::memcmp(palette, state.saved_pixel_palette, used * sizeof(uint32_t)) != 0;
  // With valid clear a frame is built even when nothing differs.
  if (!pixels_changed && !palette_changed && valid) return {FrameOutcome::unchanged, 0};

  const uint32_t slot = frame_slot_take(page.width, page.height);
  if (slot == 0) return {FrameOutcome::failed, 0};
  std::memcpy(state.saved_pixel_palette, palette, used * sizeof(uint32_t));
  // Converts from the saved copies rather than the page. The frame then matches exactly what the
  // next call compares against, even if the program draws during the conversion.
  convert_palette_pixels(frame_ring[slot].pixels, state.saved_pixels.data(), n,
                         state.saved_pixel_palette);
  return {FrameOutcome::built, slot};
}

FrameResult pixel_page_frame(const RtImage& page) {
  // No comparison here, so every call builds a frame. The slot's width * height * 4 bytes are
  // copied straight from the page.
  const uint32_t slot = frame_slot_take(page.width, page.height);
  if (slot == 0) return {FrameOutcome::failed, 0};
  read_page_memory(frame_ring[slot].pixels, page.data, frame_ring[slot].bytes, false);
  return {FrameOutcome::built, slot};
}

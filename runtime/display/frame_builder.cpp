#include "runtime/display/frame_builder.h"

#include <cstddef>
#include <new>

#include "runtime/display/display_lock.h"
#include "runtime/display/fonts.h"
#include "runtime/display/frame_convert.h"
#include "runtime/display/frame_page_read.h"
#include "runtime/display/frame_ring.h"
#include "runtime/display/images.h"
#include "runtime/platform/platform.h"

std::atomic<uint32_t> blink_counter{0};
std::atomic<int32_t> screen_hidden{0};

namespace {

constexpr auto relaxed = std::memory_order_relaxed;

// A program thread waiting in SCREEN, WIDTH or set_font gets its answer here.
void answer_display_lock() {
  if (display_lock.load() == 1) {
    display_lock_answer();
    platform::sleep_ms(0);
  }
}

// Also taken by the early stops, so that a program thread waiting in _DISPLAY always
// goes on, with or without a new frame. Only a build that saw the request when it began
// ends it: one that was already reading the page may miss what the program drew just
// before asking, and the program would then show a stale frame until its next _DISPLAY.
void end_step(bool request_seen) {
  answer_display_lock();
  if (!request_seen) return;
  int32_t requested = -1;
  // release: the builder's state is handed to the program thread, which builds next.
  auto_display.compare_exchange_strong(requested, 0, std::memory_order_release, relaxed);
}

struct FrameSize {
  int32_t width;
  int32_t height;
};

// The frame size of a page, or {0, 0} for one that cannot make a frame.
FrameSize frame_size_of(const RtImage& page) {
  std::size_t width = page.width;
  std::size_t height = page.height;
  if (page.is_text) {
    if (page.font <= 0 || page.font >= kFirstLoadedFont || font_height[page.font] <= 0) {
      return {0, 0};  // loaded fonts are not drawn on text pages
    }
    width *= static_cast<std::size_t>(font_cell_width(page.font));
    height *= static_cast<std::size_t>(font_height[page.font]);
  }
  // A frame's byte count is a 32-bit field.
  if (width == 0 || height == 0 || width * height * 4 > UINT32_MAX) return {0, 0};
  return {static_cast<int32_t>(width), static_cast<int32_t>(height)};
}

FrameResult build_by_kind(const RtImage& page, FrameSize size, bool valid) {
  if (page.data == nullptr) return {FrameOutcome::unchanged, 0};
  if (page.is_text) {
    if (page.palette == nullptr) return {FrameOutcome::unchanged, 0};
    return text_page_frame(page, size.width, size.height, valid);
  }
  if (page.bytes_per_pixel == 4) return pixel_page_frame(page);
  if (page.palette == nullptr || page.bits_per_pixel > 8) return {FrameOutcome::unchanged, 0};
  return palette_page_frame(page, valid);
}

}  // namespace

bool resize_saved_copy(std::vector<uint8_t>& copy, std::size_t bytes) {
  try {
    copy.resize(bytes);
  } catch (const std::bad_alloc&) {
    copy.clear();
    return false;
  }
  return true;
}

void build_frame() {
  // Seen by display_lock_take: from now on a lock request waits for this builder.
  frame_builder_running.store(1);
  const bool request_seen = auto_display.load(std::memory_order_acquire) == -1;
  answer_display_lock();
  if (screen_hidden.load(relaxed) != 0) return end_step(request_seen);
  const int32_t shown = display_image.load(std::memory_order_acquire);
  if (display_lock.load() != 0 || shown == 0) return end_step(request_seen);

  RtImage page{};
  read_page_memory(&page, image_at(shown), sizeof page, false);
  const FrameSize size = frame_size_of(page);
  if (size.width == 0) return end_step(request_seen);
  frame_width.store(size.width, relaxed);
  frame_height.store(size.height, relaxed);

  frame_ring_housekeeping();
  if (frame_ring_full()) return end_step(request_seen);

  const FrameResult result = build_by_kind(page, size, frame_valid.load(relaxed) != 0);
  if (result.outcome == FrameOutcome::built) {
    frame_valid.store(1, relaxed);
    frame_slot_publish(result.slot);
  } else if (result.outcome == FrameOutcome::failed) {
    // The saved copies may already hold this page: the next frame starts from scratch.
    frame_valid.store(0, relaxed);
  }
  end_step(request_seen);
}

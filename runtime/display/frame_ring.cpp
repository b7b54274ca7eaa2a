#include "runtime/display/frame_ring.h"

#include <cstdlib>

#include "runtime/platform/platform.h"

FrameSlot frame_ring[kFrameSlots + 1];
std::atomic<uint32_t> oldest_frame{0};
std::atomic<uint32_t> newest_frame{0};
std::atomic<int32_t> frame_width{0};
std::atomic<int32_t> frame_height{0};

namespace {

constexpr auto relaxed = std::memory_order_relaxed;
constexpr int kRingBrokenExitCode = 9090;

// The consumer's own note of the newest frame it has seen. Every slot before it back to
// oldest_frame is retired already, so a pass retires from here on. Starting from a
// stale oldest_frame instead could reach a slot that the producer has freed and filled
// again since, and retire a frame newer than the one about to be drawn.
uint32_t consumer_newest_seen = 0;

bool is_kept(uint32_t slot, uint32_t newest) {
  for (int i = 0; i < 4; ++i) {
    if (slot == newest) return true;
    newest = previous_frame_slot(newest);
  }
  return false;
}

void free_pixels(FrameSlot& slot) {
  std::free(slot.pixels);
  slot.pixels = nullptr;
}

}  // namespace

void frame_ring_clear() {
  for (FrameSlot& slot : frame_ring) {
    free_pixels(slot);
    slot.width = slot.height = 0;
    slot.bytes = 0;
    slot.retired.store(0, relaxed);
    slot.shown.store(0, relaxed);
  }
  oldest_frame.store(0, relaxed);
  newest_frame.store(0, std::memory_order_release);
  frame_width.store(0, relaxed);
  frame_height.store(0, relaxed);
  consumer_newest_seen = 0;
}

void frame_ring_housekeeping() {
  uint32_t oldest = oldest_frame.load(relaxed);
  if (oldest == 0) return;
  const uint32_t newest = newest_frame.load(relaxed);
  // acquire: the consumer's last read of the pixels happens before their reuse.
  while (!is_kept(oldest, newest) &&
         frame_ring[oldest].retired.load(std::memory_order_acquire) != 0) {
    free_pixels(frame_ring[oldest]);
    oldest = next_frame_slot(oldest);
  }
  oldest_frame.store(oldest, relaxed);
}

bool frame_ring_full() {
  const uint32_t oldest = oldest_frame.load(relaxed);
  return oldest != 0 && next_frame_slot(newest_frame.load(relaxed)) == oldest;
}

uint32_t frame_slot_take(int32_t width, int32_t height) {
  const uint32_t newest = newest_frame.load(relaxed);
  const uint32_t taken = next_frame_slot(newest);
  FrameSlot& slot = frame_ring[taken];
  if (slot.pixels != nullptr) platform::exit_process(kRingBrokenExitCode);
  slot.width = width;
  slot.height = height;
  slot.bytes = static_cast<uint32_t>(width) * static_cast<uint32_t>(height) * 4;
  slot.retired.store(0, relaxed);
  slot.shown.store(0, relaxed);

  const uint32_t oldest = oldest_frame.load(relaxed);
  if (oldest != 0 && oldest != newest &&
      frame_ring[oldest].retired.load(std::memory_order_acquire) != 0 &&
      frame_ring[oldest].bytes == slot.bytes) {
    slot.pixels = frame_ring[oldest].pixels;
    frame_ring[oldest].pixels = nullptr;
    oldest_frame.store(next_frame_slot(oldest), relaxed);
  } else {
    slot.pixels = static_cast<uint32_t*>(std::malloc(slot.bytes));
    if (slot.pixels == nullptr) return 0;
  }
  return taken;
}

void frame_slot_publish(uint32_t slot) {
  if (oldest_frame.load(relaxed) == 0) oldest_frame.store(slot, relaxed);
  // release: the slot's pixels and size are complete before its number is seen.
  newest_frame.store(slot, std::memory_order_release);
}

uint32_t retire_older_frames() {
  const uint32_t newest = newest_frame.load(std::memory_order_acquire);
  if (newest == 0) return 0;
  uint32_t slot = consumer_newest_seen != 0 ? consumer_newest_seen : oldest_frame.load(relaxed);
  // release: this thread's reads of the slot's pixels happen before the producer reuses them.
  for (; slot != newest; slot = next_frame_slot(slot)) {
    frame_ring[slot].retired.store(1, std::memory_order_release);
  }
  consumer_newest_seen = newest;
  return newest;
}

bool frame_shown(uint32_t slot) { return frame_ring[slot].shown.load(relaxed) != 0; }

void mark_frame_shown(uint32_t slot) { frame_ring[slot].shown.store(1, relaxed); }

/*
 * Copies the newest frame out of the ring, recording whether it had been shown before, then marks
 * it shown and retires the older frames again.
 */
#include "tests/support/frame_taker.h"

#include "runtime/display/frame_ring.h"

namespace frame_taker {

std::optional<Frame> take_newest() {
  const uint32_t slot = retire_older_frames();
  // Slot 0 stands for no frame, so nothing is built yet.
  if (slot == 0) return std::nullopt;
  const FrameSlot& record = frame_slot(slot);
  Frame frame;
  frame.slot = slot;
  frame.width = record.width;
  frame.height = record.height;
  // Read before mark_frame_shown below, so a frame taken for the first time reports true.
  frame.is_new = !frame_shown(slot);
  frame.pixels.assign(record.pixels,
                      record.pixels + static_cast<std::size_t>(record.width) * record.height);
  mark_frame_shown(slot);
  retire_older_frames();
  return frame;
}

}  // namespace frame_taker

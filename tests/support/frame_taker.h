// Takes display frames from the frame ring the way the window thread does (the same
// runtime steps: retire the older frames, read the newest, mark it shown, retire again),
// so tests and headless runs see what the window would draw.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace frame_taker {

struct Frame {
  std::vector<uint32_t> pixels;  // 0xAARRGGBB, row by row
  int32_t width = 0;
  int32_t height = 0;
  uint32_t slot = 0;
  bool is_new = false;  // not taken (shown) before
};

// A copy of the newest frame; nullopt before the first frame is built.
std::optional<Frame> take_newest();

}  // namespace frame_taker

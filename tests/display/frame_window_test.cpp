// The window's geometry that does not need a window: the size that keeps the frame's
// aspect after the user reshaped a scaling window, and the black bars of full screen.
#include <gtest/gtest.h>

#include "runtime/display/mouse_queue.h"
#include "runtime/display/window.h"

namespace {

// The cases show that keep_frame_aspect keeps whichever side changed more from before and derives
// the other from the aspect. On a tie the height is kept: 740x580 from 640x480 grew by 100 on both
// sides, so the width becomes 580 * 4/3 = 773.33, truncated to 773. Narrowing works the same way:
// 321 wide from 640 gives a height of 321 * 3/4 = 240.75, which becomes 240.
TEST(WindowGeometry, KeepingTheFrameAspectKeepsTheSideTheUserSet) {
  struct Case {
    const char* name;
    WindowSize now, before;
    WindowSize expected;
  };
  const float aspect = 640.0f / 480.0f;
  const Case cases[] = {
      {"width dragged", {800, 480}, {640, 480}, {800, 600}},
      {"height dragged", {640, 600}, {640, 480}, {800, 600}},
      {"both, width more", {1000, 500}, {640, 480}, {1000, 750}},
      {"both, height more", {700, 900}, {640, 480}, {1200, 900}},
      {"both by the same", {740, 580}, {640, 480}, {773, 580}},  // truncated toward zero
      {"narrowed", {321, 480}, {640, 480}, {321, 240}},
  };
  for (const Case& c : cases) {
    const WindowSize size = keep_frame_aspect(c.now, c.before, aspect);
    EXPECT_EQ(size.width, c.expected.width) << c.name;
    EXPECT_EQ(size.height, c.expected.height) << c.name;
  }
}

// The frame is scaled by the smaller ratio and centred: 640x480 on 1920x1080 scales by 1080/480 =
// 2.25 to 1440 wide, leaving (1920 - 1440) / 2 = 240 on each side. The mouse fields map the target
// back to the frame: the offset is minus the bar, the scale is frame size over placed size, and
// the maximum is the placed size less one.
TEST(WindowGeometry, BordersKeepTheFrameAspectOnTheTarget) {
  struct Case {
    const char* name;
    int32_t frame_w, frame_h, target_w, target_h;
    FramePlacement expected;
  };
  const Case cases[] = {
      {"same aspect", 640, 480, 1280, 960,
       {0, 0, 1280, 960, false, 0, 0, 0.5f, 0.5f, 1279, 959}},
      {"wide screen: bars left and right", 640, 480, 1920, 1080,
       {240, 0, 1680, 1080, true, -240, 0, 640.0f / 1440, 480.0f / 1080, 1439, 1079}},
      {"tall screen: bars above and below", 640, 400, 1280, 1024,
       {0, 112, 1280, 912, true, 0, -112, 0.5f, 0.5f, 1279, 799}},
  };
  for (const Case& c : cases) {
    const FramePlacement p = place_with_border(c.frame_w, c.frame_h, c.target_w, c.target_h);
    const FramePlacement& e = c.expected;
    EXPECT_EQ(p.border, e.border) << c.name;
    EXPECT_EQ(p.x1, e.x1) << c.name;
    EXPECT_EQ(p.y1, e.y1) << c.name;
    EXPECT_EQ(p.x2, e.x2) << c.name;
    EXPECT_EQ(p.y2, e.y2) << c.name;
    EXPECT_EQ(p.mouse_offset_x, e.mouse_offset_x) << c.name;
    EXPECT_EQ(p.mouse_offset_y, e.mouse_offset_y) << c.name;
    EXPECT_FLOAT_EQ(p.mouse_scale_x, e.mouse_scale_x) << c.name;
    EXPECT_FLOAT_EQ(p.mouse_scale_y, e.mouse_scale_y) << c.name;
    EXPECT_EQ(p.mouse_max_x, e.mouse_max_x) << c.name;
    EXPECT_EQ(p.mouse_max_y, e.mouse_max_y) << c.name;
  }
}

// fit_frame takes the largest whole zoom that fits both sides, then centres the frame with the
// spare space halved and truncated. For example, 640x480 in 1280x1005 gives zoom min(2, 2.09) = 2,
// a 1280x960 frame, and y = 45 / 2 = 22. Only when zoom 1 does not fit is the zoom fractional,
// 320/640 = 0.5 here. A window with a zero side gives all zeros.
TEST(WindowGeometry, AFrameInAWindowOfAnotherSizeIsScaledByWholePixelsAndCentred) {
  struct Case {
    const char* name;
    int32_t frame_w, frame_h, window_w, window_h;
    FrameFit expected;
  };
  const Case cases[] = {
      {"the frame's own size", 640, 480, 640, 480, {0, 0, 1, 640, 480}},
      {"maximized on 1280x1024: twice", 640, 480, 1280, 1005, {0, 22, 2, 1280, 960}},
      {"tiled with borders: 1:1, centred", 640, 480, 1276, 984, {318, 252, 1, 640, 480}},
      {"tiled on a large screen: twice", 640, 480, 1600, 1200, {160, 120, 2, 1280, 960}},
      {"the narrower side decides", 640, 480, 1920, 1000, {320, 20, 2, 1280, 960}},
      {"three times, exactly", 640, 400, 1920, 1200, {0, 0, 3, 1920, 1200}},
      {"smaller: scaled down keeping the aspect", 640, 480, 320, 480, {0, 120, 0.5f, 320, 240}},
      {"no room at all", 640, 480, 0, 480, {0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const FrameFit f = fit_frame(c.frame_w, c.frame_h, c.window_w, c.window_h);
    EXPECT_EQ(f.x, c.expected.x) << c.name;
    EXPECT_EQ(f.y, c.expected.y) << c.name;
    EXPECT_FLOAT_EQ(f.zoom, c.expected.zoom) << c.name;
    EXPECT_EQ(f.width, c.expected.width) << c.name;
    EXPECT_EQ(f.height, c.expected.height) << c.name;
  }
}

// Each queue call appends one event that holds the current position and the held buttons as bits:
// button 1 is 1, button 3 is 4, and both held give 5. A movement event repeats the last position
// and carries the relative motion only in that event.
TEST(MouseQueue, EventsCarryTheButtonsAndAFullQueueDropsTheOldest) {
  mouse_queue_position(10, 20);
  mouse_queue_button(1, true);
  mouse_queue_position(11, 21);
  mouse_queue_button(3, true);
  mouse_queue_button(1, false);
  mouse_queue_movement(-5, 7);
  struct Expected {
    int16_t x, y;
    uint32_t buttons;
    int16_t move_x, move_y;
  };
  const Expected first[] = {{10, 20, 0, 0, 0}, {10, 20, 1, 0, 0}, {11, 21, 1, 0, 0},
                            {11, 21, 5, 0, 0}, {11, 21, 4, 0, 0}, {11, 21, 4, -5, 7}};
  // Six calls give six events, so no call is merged into another.
  ASSERT_EQ(mouse_queue_count(), 6u);
  for (uint32_t i = 0; i < 6; ++i) {
    const MouseEvent e = mouse_queue_event(i);
    EXPECT_EQ(e.x, first[i].x) << i;
    EXPECT_EQ(e.y, first[i].y) << i;
    EXPECT_EQ(e.buttons, first[i].buttons) << i;
    EXPECT_EQ(e.move_x, first[i].move_x) << i;
    EXPECT_EQ(e.move_y, first[i].move_y) << i;
  }
  // Fill up: the queue keeps the newest kMouseQueueSize events.
  for (int32_t i = 0; i < static_cast<int32_t>(kMouseQueueSize); ++i) {
    // The position i % 1000, i / 1000 gives each filler event its own value, so the oldest and
    // newest can be told apart.
    mouse_queue_position(i % 1000, i / 1000);
  }
  ASSERT_EQ(mouse_queue_count(), kMouseQueueSize);
  EXPECT_EQ(mouse_queue_event(0).x, 0);
  // Button 3 was never released, so every filler event still carries 4.
  EXPECT_EQ(mouse_queue_event(0).buttons, 4u);
  const MouseEvent newest = mouse_queue_event(kMouseQueueSize - 1);
  EXPECT_EQ(newest.x, (kMouseQueueSize - 1) % 1000);
  EXPECT_EQ(newest.y, static_cast<int16_t>((kMouseQueueSize - 1) / 1000));
  mouse_queue_button(2, true);
  EXPECT_EQ(mouse_queue_count(), kMouseQueueSize);
  EXPECT_EQ(mouse_queue_event(0).x, 1) << "the oldest was dropped";
  // Pressing button 2 with button 3 still held gives 2 | 4 = 6.
  EXPECT_EQ(mouse_queue_event(kMouseQueueSize - 1).buttons, 6u);
  // Positions beyond 16 bits are clamped, not wrapped.
  mouse_queue_position(70000, -70000);
  // 70000 and -70000 lie outside int16_t, so they become 32767 and -32768.
  EXPECT_EQ(mouse_queue_event(kMouseQueueSize - 1).x, INT16_MAX);
  EXPECT_EQ(mouse_queue_event(kMouseQueueSize - 1).y, INT16_MIN);
}

}  // namespace

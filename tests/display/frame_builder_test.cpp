// The frame builder on one thread: frame sizes, change detection on text and palette
// pages, blinking, the cursor, the ring's limits and its hand-on of pixel blocks.
#include <gtest/gtest.h>

#ifdef __linux__
#include <sys/resource.h>
#endif

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "runtime/console/console_statements.h"
#include "runtime/console/text_output.h"
#include "runtime/display/display_lock.h"
#include "runtime/display/fonts.h"
#include "runtime/display/frame_builder.h"
#include "runtime/display/frame_convert.h"
#include "runtime/display/frame_ring.h"
#include "runtime/display/image_functions.h"
#include "runtime/display/images.h"
#include "runtime/display/screen_statements.h"
#include "runtime/frame/errors.h"
#include "tests/support/console_fixture.h"
#include "tests/support/frame_taker.h"
#include "tests/support/text_reader.h"

namespace {

// A POSIX exit status keeps the code's low 8 bits; Windows keeps all 32.
#ifdef _WIN32
constexpr int kExitStatus9090 = 9090;
#else
// On POSIX only the low byte survives: 9090 = 35 × 256 + 130, so the status seen is 130.
constexpr int kExitStatus9090 = 9090 & 0xFF;
#endif

using frame_taker::Frame;

class FrameBuilderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The ring is cleared before the runtime starts, so each test begins with empty slots and no
    // leftover frames.
    frame_ring_clear();
    start_console_runtime();
  }
  // line_break defaults to 1 like a plain PRINT. Passing 0 acts like a trailing semicolon and
  // leaves the cursor after the text.
  static void print(const char* text, int32_t line_break = 1) {
    print_bytes(reinterpret_cast<const uint8_t*>(text), static_cast<int32_t>(std::strlen(text)),
                line_break);
  }
  static void game_screen() {
    screen(12, 0, 0, 0, 1);
    ASSERT_EQ(pending_error.load(), 0u);
  }
  // display_image holds the handle of the image now shown, which is page 0 after each screen()
  // call in these tests.
  static RtImage* shown() { return image_at(display_image.load()); }
  // Builds and takes the newest frame as the window would.
  static Frame build_and_take() {
    build_frame();
    auto frame = frame_taker::take_newest();
    EXPECT_TRUE(frame.has_value());
    // When no frame is available, the test is marked failed and an empty Frame is returned, so
    // callers never dereference an empty optional.
    return frame.value_or(Frame{});
  }
  // The palette page's pixels through its palette, as a complete frame must show them.
  static std::vector<uint32_t> expected_palette_frame(const RtImage& page) {
    // The width is widened to size_t before multiplying so that the pixel count is computed in
    // size_t.
    std::vector<uint32_t> pixels(static_cast<std::size_t>(page.width) * page.height);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = page.palette[page.data[i]];
    return pixels;
  }
  // The pixels of text cell (col, row), 0-based, in a frame of 8 by cell_height cells.
  static std::vector<uint32_t> cell_pixels(const Frame& f, int col, int row, int cell_height) {
    std::vector<uint32_t> out;
    for (int y = 0; y < cell_height; ++y) {
      for (int x = 0; x < 8; ++x) {
        // The cell starts cell_height pixel rows per text row down and 8 pixels per column across.
        // For example, col 4, row 2 at height 16 starts at pixel (32, 32).
        out.push_back(f.pixels[static_cast<std::size_t>(row * cell_height + y) * f.width +
                               col * 8 + x]);
      }
    }
    return out;
  }
};

TEST_F(FrameBuilderTest, FrameSizeFollowsTheDisplayImage) {
  struct Case {
    const char* name;
    std::function<void()> setup;
    int32_t width;
    int32_t height;
  };
  // Expected sizes are columns × 8 by rows × cell height: 80 × 8 = 640, 25 × 16 = 400, 43 × 14 =
  // 602 and 50 × 8 = 400. For 40 columns, the double-width font gives 40 × 16 = 640.
  const Case cases[] = {
      {"80 by 25 text, font 16", [] {}, 640, 400},
      {"40 by 25 text, font 17", [] { width(0, 40, 25, 3); }, 640, 400},
      {"80 by 43 text, font 14", [] { width(0, 80, 43, 3); }, 640, 602},
      {"80 by 50 text, font 8", [] { width(0, 80, 50, 3); }, 640, 400},
      {"the game's SCREEN 12", [] { screen(12, 0, 0, 0, 1); }, 640, 480},
      {"SCREEN 13", [] { screen(13, 0, 0, 0, 1); }, 320, 200},
  };
  for (const Case& c : cases) {
    c.setup();
    ASSERT_EQ(pending_error.load(), 0u) << c.name;
    const Frame frame = build_and_take();
    EXPECT_EQ(frame.width, c.width) << c.name;
    EXPECT_EQ(frame.height, c.height) << c.name;
    EXPECT_EQ(frame_width.load(), c.width) << c.name;
    EXPECT_EQ(frame_height.load(), c.height) << c.name;
    // Returns to 80 by 25 text so that the next case starts from the default mode.
    screen(0, 0, 0, 0, 1);
    width(0, 80, 25, 3);
  }
}

TEST_F(FrameBuilderTest, TextFrameShowsThePrintedText) {
  print("THE RAVOK");
  print("  two spaces in");
  const Frame frame = build_and_take();
  const auto rows = text_reader::trimmed(
      text_reader::read_pixels(frame.pixels.data(), frame.width, frame.height, frame.width));
  ASSERT_GE(rows.size(), 3u);
  EXPECT_EQ(rows[0], "THE RAVOK");
  EXPECT_EQ(rows[1], "  two spaces in");
  // The empty third row shows that nothing was drawn below the two printed lines.
  EXPECT_EQ(rows[2], "");
}

// Fonts 9, 15 and 17 draw each glyph column two pixels wide.
TEST_F(FrameBuilderTest, DoubleWidthFontsDrawEachGlyphColumnTwice) {
  struct Case {
    int32_t rows;
    int32_t font;
  };
  for (const Case& c : {Case{25, 17}, Case{43, 15}, Case{50, 9}}) {
    // 40 columns of 16-pixel-wide cells keep the frame 640 wide, which the test asserts.
    width(0, 40, c.rows, 3);
    ASSERT_EQ(shown()->font, c.font);
    print("A");
    const Frame frame = build_and_take();
    const uint32_t fg = shown()->palette[7], bg = shown()->palette[0];
    const uint8_t* glyph = glyph_rows(c.font, 'A');
    const int32_t cell_height = font_height[c.font];
    ASSERT_EQ(frame.width, 640);
    for (int32_t y = 0; y < cell_height; ++y) {
      for (int32_t x = 0; x < 16; ++x) {
        // The glyph has 8 entries per row, and x / 2 maps two frame pixels to one glyph column.
        // For example, pixels x 4 and 5 both read glyph column 2.
        ASSERT_EQ(frame.pixels[static_cast<std::size_t>(y) * 640 + x],
                  glyph[y * 8 + x / 2] != 0 ? fg : bg)
            << "font " << c.font << ", pixel " << x << "," << y;
      }
    }
  }
}

// Each change is built into a copy of the previous frame; the result must be the frame
// that a full redraw of the page gives.
TEST_F(FrameBuilderTest, IncrementalTextFramesEqualAFullRedraw) {
  // The cursor is turned on so that its drawing is part of every frame compared below.
  locate(0, 0, 1, 0, 0, 4);  // cursor on
  struct Step {
    const char* name;
    std::function<void()> change;
  };
  // Counters 8, 16 and 24 switch blink phase. The last step prints 79 characters, then "9" into
  // column 80, leaving the line break owed before the cursor is switched on again.
  const Step steps[] = {
      {"print", [] { print("HELLO"); }},
      {"cursor moves", [] { locate(5, 10, 0, 0, 0, 3); }},
      {"blink phase 1", [] { blink_counter.store(8); }},
      {"blinking cell", [] { color(16 + 14, 1, 0, 3); print("BLINK", 0); }},
      {"blink phase 0", [] { blink_counter.store(16); }},
      {"cursor moves in phase 1", [] { blink_counter.store(24); locate(2, 2, 0, 0, 0, 3); }},
      {"palette entry", [] { set_palette_colour(1, 0xFF123456u, 0, 0); }},
      {"owed line break", [] { locate(3, 1, 0, 0, 0, 3); print("0123456789012345678901234567890123456789012345678901234567890123456789012345678", 0); print("9", 0); locate(0, 0, 1, 0, 0, 4); }},
  };
  // A first build gives each step a previous frame to build from incrementally.
  build_and_take();
  for (const Step& step : steps) {
    step.change();
    ASSERT_EQ(pending_error.load(), 0u) << step.name;
    const Frame incremental = build_and_take();
    // Clearing frame_valid makes the next build redraw the whole page, which gives the reference
    // to compare against.
    frame_valid.store(0);
    const Frame full = build_and_take();
    EXPECT_TRUE(incremental.pixels == full.pixels) << step.name;
  }
}

TEST_F(FrameBuilderTest, PalettePageChangesBuildACompleteFrame) {
  game_screen();
  print("Where to?");
  const Frame first = build_and_take();
  EXPECT_EQ(first.pixels, expected_palette_frame(*shown()));
  struct Case {
    const char* name;
    std::function<void()> change;
    bool new_frame;
  };
  // Rewriting a pixel with its current value, or changing palette entry 200 that the 16-colour
  // mode never reads, gives no new frame. Writing index 200 into the page does change the picture.
  const Case cases[] = {
      {"nothing", [] {}, false},
      {"one pixel", [] { shown()->data[640 * 479 + 639] = 12; }, true},
      {"the same pixel again", [] { shown()->data[640 * 479 + 639] = 12; }, false},
      {"the first pixel", [] { shown()->data[0] = 3; }, true},
      {"a palette entry in use", [] { set_palette_colour(12, 0xFF00FF00u, 0, 0); }, true},
      {"a palette entry the mode does not use", [] { shown()->palette[200] = 0xFF0000FFu; }, false},
      {"an index above the 16 in use", [] { shown()->data[5000] = 200; }, true},
  };
  // newest_frame changes only when build_frame publishes a frame, so comparing it across builds
  // shows whether one was built.
  uint32_t newest = newest_frame.load();
  for (const Case& c : cases) {
    c.change();
    ASSERT_EQ(pending_error.load(), 0u) << c.name;
    build_frame();
    EXPECT_EQ(newest_frame.load() != newest, c.new_frame) << c.name;
    newest = newest_frame.load();
    const auto frame = frame_taker::take_newest();
    ASSERT_TRUE(frame);
    // Indices above the 16 in use take the saved table's entries, which were never set.
    std::vector<uint32_t> expected = expected_palette_frame(*shown());
    // Only the last case writes 200 into pixel 5000, and that pixel must then be 0.
    if (shown()->data[5000] == 200) expected[5000] = 0;
    EXPECT_TRUE(frame->pixels == expected) << c.name;
  }
}

TEST_F(FrameBuilderTest, BlinkingCellAlternatesEveryEightCounts) {
  // 16 + 14 is foreground 30: yellow with the blink bit.
  color(16 + 14, 1, 0, 3);  // yellow on blue, blinking
  print("B", 0);
  const uint32_t yellow = shown()->palette[14];
  const uint32_t blue = shown()->palette[1];
  struct Case {
    uint32_t counter;
    bool glyph_shown;
    bool new_frame;
  };
  // The glyph shows while counter / 8 is even. A new frame comes only when that phase changes: 40
  // / 8 = 5 and 24 / 8 = 3 are both odd, so 40 builds nothing.
  const Case cases[] = {
      {0, true, true},   {7, true, false},   {8, false, true},  {15, false, false},
      {16, true, true},  {23, true, false},  {24, false, true}, {40, false, false},
  };
  uint32_t newest = 0;
  for (const Case& c : cases) {
    blink_counter.store(c.counter);
    build_frame();
    EXPECT_EQ(newest_frame.load() != newest, c.new_frame) << "counter " << c.counter;
    newest = newest_frame.load();
    const Frame frame = *frame_taker::take_newest();
    const auto cell = cell_pixels(frame, 0, 0, 16);
    const auto yellow_pixels = std::count(cell.begin(), cell.end(), yellow);
    const auto blue_pixels = std::count(cell.begin(), cell.end(), blue);
    EXPECT_EQ(yellow_pixels > 0, c.glyph_shown) << "counter " << c.counter;
    // 8 × 16 = 128, so every pixel of the cell is either the yellow glyph or the blue background.
    EXPECT_EQ(yellow_pixels + blue_pixels, 128) << "counter " << c.counter;
  }
}

TEST(CursorRows, ScanLinesChooseRowsOfTheCell) {
  struct Case {
    int32_t start, stop, cell_height;
    CursorRows rows;
  };
  // Each case gives scan lines start and stop and the cell height, with the expected first cell
  // row and row count. For example, {0, 3, 16} covers rows 0 to 3, which is four rows.
  const Case cases[] = {
      {4, 4, 16, {14, 1}},  {4, 4, 14, {13, 1}},  {4, 4, 8, {7, 1}},   // the default
      {0, 0, 16, {0, 1}},   {3, 0, 16, {0, 0}},   {6, 2, 16, {2, 14}},  {6, 20, 16, {8, 8}},
      {5, 16, 16, {8, 8}},  {20, 16, 16, {0, 0}},  {2, 2, 16, {2, 1}},   {0, 3, 16, {0, 4}},   {1, 7, 16, {1, 15}},
      {2, 3, 14, {2, 2}},   {2, 4, 16, {12, 3}},  {2, 4, 14, {11, 3}},  {2, 9, 8, {2, 6}},
      {3, 4, 16, {13, 2}},  {6, 8, 14, {11, 3}},  {3, 6, 16, {8, 8}},   {3, 7, 8, {4, 4}},
      {3, 5, 8, {5, 3}},    {4, 6, 8, {5, 3}},    {2, 4, 2, {0, 2}},
  };
  for (const Case& c : cases) {
    const CursorRows rows = cursor_rows(c.start, c.stop, c.cell_height);
    EXPECT_EQ(rows.first, c.rows.first) << c.start << "," << c.stop << " in " << c.cell_height;
    EXPECT_EQ(rows.count, c.rows.count) << c.start << "," << c.stop << " in " << c.cell_height;
  }
}

// The default cursor, LOCATE , , 1, on the text screens of each cell height: a line on
// the cursor cell's row 14, 13 or 7 in blink phase 1, nothing in phase 0.
TEST_F(FrameBuilderTest, CursorLineInBlinkPhaseOne) {
  struct Case {
    const char* name;
    int32_t rows;
    int32_t cell_height;
    int32_t line_row;
    bool owed_break;
  };
  const Case cases[] = {
      {"80 by 25, 8x16", 25, 16, 14, false},
      {"80 by 43, 8x14", 43, 14, 13, false},
      {"80 by 50, 8x8", 50, 8, 7, false},
      {"80 by 25, owed line break", 25, 16, 14, true},
  };
  for (const Case& c : cases) {
    frame_ring_clear();
    width(0, 80, c.rows, 3);
    ASSERT_EQ(pending_error.load(), 0u) << c.name;
    // Cursor on at row 3, column 5, which is 0-based cell (4, 2) as used below.
    locate(3, 5, 1, 0, 0, 7);
    // An 80-character row leaves the cursor on its last column with the line break owed.
    if (c.owed_break) {
      locate(3, 1, 0, 0, 0, 3);
      print("01234567890123456789012345678901234567890123456789012345678901234567890123456789", 0);
      locate(0, 0, 1, 0, 0, 4);  // LOCATE , , 1 keeps the owed break as state 2
      ASSERT_EQ(shown()->pending_break, 2) << c.name;
    }
    // With the break owed, the cursor is expected at the start of the row below the full one,
    // 0-based (0, 3).
    const int col = c.owed_break ? 0 : 4, row = c.owed_break ? 3 : 2;
    const uint32_t grey = shown()->palette[7], black = shown()->palette[0];
    for (uint32_t counter : {8u, 0u}) {
      blink_counter.store(counter);
      const Frame frame = build_and_take();
      const auto cell = cell_pixels(frame, col, row, c.cell_height);
      for (int y = 0; y < c.cell_height; ++y) {
        // Counter 8 is blink phase 1 and shows the line. Counter 0 shows no line, so the whole
        // empty cell is black.
        const bool line = counter == 8 && y == c.line_row;
        for (int x = 0; x < 8; ++x) {
          ASSERT_EQ(cell[y * 8 + x], line ? grey : black)
              << c.name << ", counter " << counter << ", pixel row " << y;
        }
      }
    }
  }
}

TEST_F(FrameBuilderTest, RingFillsAllSlotsWhenNothingRetiresAndResumesAfterwards) {
  game_screen();
  for (uint32_t i = 1; i <= 70; ++i) {
    // i % 16 differs on every build, so each build changes the page and publishes a frame.
    shown()->data[0] = static_cast<uint8_t>(i % 16);
    build_frame();
    // Slots are numbered from 1. With nothing taken, newest stops at kFrameSlots and further
    // builds add nothing.
    EXPECT_EQ(newest_frame.load(), std::min(i, kFrameSlots)) << "build " << i;
  }
  EXPECT_EQ(oldest_frame.load(), 1u);
  for (uint32_t slot = 1; slot <= kFrameSlots; ++slot) EXPECT_NE(frame_ring[slot].pixels, nullptr);

  const auto taken = frame_taker::take_newest();  // retires slots 1 to 63
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->slot, kFrameSlots);
  shown()->data[0] = 15;
  build_frame();
  // After the take, the ring wraps and the next frame goes into slot 1.
  EXPECT_EQ(newest_frame.load(), 1u);
  const auto next = frame_taker::take_newest();
  EXPECT_EQ(next->pixels[0], shown()->palette[15]);
  // Retired frames outside the four newest are freed; one more was handed on.
  for (uint32_t slot = 2; slot <= 61; ++slot) EXPECT_EQ(frame_ring[slot].pixels, nullptr) << slot;
  EXPECT_EQ(oldest_frame.load(), 62u);
}

// The early stops complete a pending _DISPLAY, so that the program thread goes on.
TEST_F(FrameBuilderTest, EarlyStopsCompleteAPendingDisplay) {
  struct Case {
    const char* name;
    std::function<void()> setup;
  };
  const Case cases[] = {
      {"hidden screen", [] { screen_hidden.store(1); }},
      {"ring full",
       [] {
         // 64 builds with nothing taken, each with a changed pixel, fill the ring before the build
         // under test.
         for (int i = 0; i < 64; ++i) {
           shown()->data[0] = static_cast<uint8_t>(i % 16);
           build_frame();
         }
       }},
      {"display lock held", [] { display_lock.store(1); }},
  };
  game_screen();
  for (const Case& c : cases) {
    frame_ring_clear();
    c.setup();
    const uint32_t newest = newest_frame.load();
    // Flipping a bit makes the page differ from the last frame, so only the early stop can keep a
    // frame from being built.
    shown()->data[0] ^= 1;
    // -1 marks a pending _DISPLAY. Reading 0 afterwards shows that the build completed it.
    auto_display.store(-1);
    build_frame();
    EXPECT_EQ(auto_display.load(), 0) << c.name;
    EXPECT_EQ(newest_frame.load(), newest) << c.name << ": no frame";
    // Both flags are reset so that they do not carry into the next case.
    screen_hidden.store(0);
    display_lock.store(0);
  }
}

TEST_F(FrameBuilderTest, RetiredBlocksOfTheSameSizeAreHandedOn) {
  game_screen();
  std::vector<uint32_t*> blocks;
  // Six frames are built and taken. Their blocks are the only ones expected to circulate
  // afterwards.
  for (int i = 0; i < 6; ++i) {
    shown()->data[0] = static_cast<uint8_t>(i);
    build_and_take();
    blocks.push_back(frame_ring[newest_frame.load()].pixels);
  }
  // Each new frame must reuse the oldest slot's block and leave that slot empty. The block is
  // always one of the first six, so 200 more frames allocate nothing new.
  for (int i = 0; i < 200; ++i) {
    const uint32_t oldest = oldest_frame.load();
    uint32_t* oldest_block = frame_ring[oldest].pixels;
    shown()->data[0] = static_cast<uint8_t>(i % 16);
    build_and_take();
    ASSERT_EQ(frame_ring[newest_frame.load()].pixels, oldest_block) << "frame " << i;
    ASSERT_EQ(frame_ring[oldest].pixels, nullptr) << "frame " << i;
    ASSERT_NE(std::find(blocks.begin(), blocks.end(), oldest_block), blocks.end());
  }
  // A frame of another size cannot take a 640 by 480 block.
  screen(0, 0, 0, 0, 1);
  const uint32_t oldest = oldest_frame.load();
  const uint32_t* oldest_block = frame_ring[oldest].pixels;
  // SCREEN 0 gives a 640 by 400 frame, and its block is 640 × 400 × 4 = 1,024,000 bytes.
  build_and_take();
  EXPECT_NE(frame_ring[newest_frame.load()].pixels, oldest_block);
  EXPECT_EQ(frame_ring[newest_frame.load()].bytes, 640u * 400u * 4u);
}

TEST_F(FrameBuilderTest, ASlotAfterTheNewestThatHoldsPixelsEndsTheProcessWith9090) {
  // The block runs in a child process. It must exit with the 9090 status and print "scripted exit
  // 9090" on stderr, and reaching exit(0) fails the test.
  EXPECT_EXIT(
      {
        build_frame();
        // The bookkeeping breaks: the slot after the newest still holds a block.
        frame_ring[newest_frame.load() + 1].pixels = static_cast<uint32_t*>(std::malloc(16));
        print("changed");
        build_frame();
        std::fprintf(stderr, "went on\n");
        std::exit(0);
      },
      testing::ExitedWithCode(kExitStatus9090), "scripted exit 9090");
}

// An address-space limit starves the sanitizers' own mappings; their builds skip this.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define RAVOK_SANITIZED 1
#endif
#endif
// The address-space limit is Linux's.
#if defined(__linux__) && !defined(RAVOK_SANITIZED) && !defined(__SANITIZE_ADDRESS__) && \
    !defined(__SANITIZE_THREAD__)
// Without memory for a frame nothing is built, a pending _DISPLAY completes, and the next
// frame, once memory is there, is built from scratch.
TEST_F(FrameBuilderTest, FailedFrameAllocationBuildsNothing) {
  EXPECT_EXIT(
      {
        const int32_t big = new_image(4000, 4000, 32, 1);  // a 64 MB frame
        screen(big, 0, 0, 0, 1);
        rlimit limit{};
        getrlimit(RLIMIT_AS, &limit);
        rlimit tight = limit;
        // Room for small blocks but not for another 64 MB.
        std::FILE* status = std::fopen("/proc/self/statm", "r");
        unsigned long pages = 0;
        if (status == nullptr || std::fscanf(status, "%lu", &pages) != 1) std::exit(3);
        std::fclose(status);
        tight.rlim_cur = pages * 4096 + 32u * 1024 * 1024;
        setrlimit(RLIMIT_AS, &tight);
        frame_valid.store(1);
        auto_display.store(-1);
        build_frame();
        std::fprintf(stderr, "newest %u auto %d valid %d\n", newest_frame.load(),
                     auto_display.load(), frame_valid.load());
        setrlimit(RLIMIT_AS, &limit);
        build_frame();
        std::fprintf(stderr, "then newest %u\n", newest_frame.load());
        std::exit(0);
      },
      testing::ExitedWithCode(0), "newest 0 auto 0 valid 0\nthen newest 1\n");
}
#endif

}  // namespace

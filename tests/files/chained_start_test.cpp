// The chained start: which command strings start it, what a chain file made by the
// chain-file tool puts back, and what damaged chain files leave behind.
#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "runtime/display/images.h"
#include "runtime/display/screen_statements.h"
#include "runtime/files/chain_file.h"
#include "runtime/files/chained_start.h"
#include "runtime/frame/command_line.h"
#include "runtime/platform/scripted.h"
#include "tests/files/file_fixture.h"
#include "tests/support/console_fixture.h"
#include "tests/support/processes.h"

namespace {

// The tests append this tail; the cases below expect it to be followed by "chain", three
// characters and ".tmp".
const std::string kTail = std::string(kChainMarker).substr(0, 20);  // "(unique-tag:=/@*$+-)"

// Runs the chain-file tool with args and gives its result; the tests expect 0.
int run_tool(const std::vector<std::string>& args) { return run_program(CHAIN_FILE_TOOL, args); }

// Appends v as four bytes, least significant first: 0x01020304 becomes 04 03 02 01.
void put_word(std::string& out, uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>(v >> shift);
}

// A chain file's bytes: header, directory length and directory, then whatever follows.
std::string chain_bytes(uint32_t length, std::string_view directory, std::string_view rest = {}) {
  // The length word is written as given, not taken from directory, so a case can claim more than
  // is there: chain_bytes(10, "/abc") announces 10 bytes and holds 4.
  std::string out;
  put_word(out, 0);
  put_word(out, length);
  out += directory;
  out += rest;
  return out;
}

// Each record is a tag word, its length in bytes, and its words. For example,
// record(kChainColours, {0, 2, 0}) is 20 bytes with a length word of 12.
std::string record(uint32_t tag, const std::vector<uint32_t>& words) {
  std::string out;
  put_word(out, tag);
  put_word(out, static_cast<uint32_t>(words.size() * 4));
  for (uint32_t w : words) put_word(out, w);
  return out;
}

class ChainedStart : public FileTest {
 public:
  void SetUp() override {
    FileTest::SetUp();
    // Every test runs the console runtime on top of the fixture's fresh folder and string store.
    start_console_runtime();
  }

  // args is taken by value, so its strings can lend writable char pointers. These pointers live
  // only for the call; "ravok" goes in front as the program name.
  static void start_with(std::vector<std::string> args) {
    args.insert(args.begin(), "ravok");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    command_string_init(static_cast<int>(argv.size()), argv.data());
  }
  static std::string command() {
    // Copies exactly len bytes from data.
    return {reinterpret_cast<const char*>(command_string->data), static_cast<std::size_t>(command_string->len)};
  }
  // Every file of the folder, so that a test can see nothing else was deleted.
  static std::vector<std::string> folder_listing() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(".")) names.push_back(e.path().string());
    // Sorted, because the order of directory iteration is unspecified and the listings are
    // compared whole.
    std::sort(names.begin(), names.end());
    return names;
  }
  // Looks up page p in page_table and resolves it with image_at.
  static RtImage* page(int32_t p) { return image_at(page_table[static_cast<std::size_t>(p)]); }
  static std::string row_text(const RtImage* im, int32_t row, int32_t cols) {
    std::string s;
    // row is 1-based, and each cell takes two bytes with the character first: row 2, column 0 of a
    // 40-column page is data[80].
    for (int32_t c = 0; c < cols; ++c) s += static_cast<char>(im->data[((row - 1) * im->width + c) * 2]);
    return s;
  }
};

}  // namespace

TEST_F(ChainedStart, OtherCommandStringsAreLeftAlone) {
  // Chain files where a careless reading of the tail would find them.
  ASSERT_EQ(run_tool({"chainabc.tmp", "/restored"}), 0);
  ASSERT_EQ(run_tool({"chainxbc.tmp", "/restored"}), 0);
  std::filesystem::create_directory("chain");
  ASSERT_EQ(run_tool({"chain/ab.tmp", "/restored"}), 0);
  std::filesystem::create_directory("chaina");
  ASSERT_EQ(run_tool({"chaina/b.tmp", "/restored"}), 0);
  const std::vector<std::string> before = folder_listing();

  const std::string cases[] = {
      "(unique-tag:=/@*$+-)chainab.tmp",                    // 31 characters
      "these are some ordinary words naming chainabc.tmp",  // no marker
      kTail + "chainabc.dat",                               // not .tmp
      "x " + kTail.substr(1) + "chainabc.tmp",              // marker cut short
      kTail + "chain/ab.tmp",                               // a folder separator, either way
      kTail + "chaina\\b.tmp",
      kTail + "chain?bc.tmp",                               // wildcards
      kTail + "chain*bc.tmp",
  };
  for (const std::string& c : cases) {
    start_with({c});
    chained_start_check();
    // Each rejected string must come back unchanged as the command string.
    EXPECT_EQ(command(), c);
  }
  // The first case is one short of the 32 characters that the tail plus "chainabc.tmp" make.
  EXPECT_EQ(cases[0].size(), 31u);
  EXPECT_TRUE(scripted::directory_changes().empty());
  EXPECT_EQ(folder_listing(), before);
  EXPECT_EQ(take_error(), 0u);
}

TEST_F(ChainedStart, AChainFileRestoresTheDirectoryAndIsDeleted) {
  const struct {
    std::vector<std::string> args;
    std::string left;
  } cases[] = {
      {{"left", "right", kTail + "chainabc.tmp"}, "left right"},
      {{"left  right " + kTail + "chainabc.tmp"}, "left  right"},
      {{kTail + "chainabc.tmp"}, ""},
  };
  // A neighbouring chain file, one letter different, must survive every round.
  write_file("chainabd.tmp", "another chain file");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.left);
    // The chain file is remade in every round, because the previous start deleted it.
    ASSERT_EQ(run_tool({"chainabc.tmp", "/home/player/saved games"}), 0);
    // directory_changes accumulates across rounds, so each round expects exactly one more entry.
    const std::size_t changes = scripted::directory_changes().size();
    start_with(c.args);
    chained_start_check();
    EXPECT_EQ(take_error(), 0u);
    EXPECT_FALSE(exists("chainabc.tmp"));
    EXPECT_TRUE(exists("chainabd.tmp"));
    ASSERT_EQ(scripted::directory_changes().size(), changes + 1);
    EXPECT_EQ(scripted::directory_changes().back(), "/home/player/saved games");
    // The tail goes with the single space before it, and spaces inside the rest stay: "left  right
    // " + tail leaves "left  right".
    EXPECT_EQ(command(), c.left);
    // freefile() returning 1 means no file number is left open.
    EXPECT_EQ(freefile(), 1) << "the chain file is closed";
  }
}

TEST_F(ChainedStart, RestoresATextScreen) {
  ASSERT_EQ(run_tool({"chainxyz.tmp", "/d", "screen", "0", "40", "25",
                      "text", "0", "40", "25", "0x1E", "Saved screen\nsecond row",
                      "text", "1", "40", "25", "7", "page one",
                      "colours", "0", "14", "1", "cursor", "0", "3", "5", "2", "20",
                      "pages", "1", "0"}),
            0);
  start_with({kTail + "chainxyz.tmp"});
  chained_start_check();
  EXPECT_EQ(take_error(), 0u);
  const RtImage* p0 = page(0);
  EXPECT_EQ(p0->mode, 0);
  EXPECT_EQ(p0->width, 40);
  EXPECT_EQ(p0->height, 25);
  // Row 1 is compared over 14 columns, so the two cells after the text must be blanks; the "\n" in
  // the saved text starts row 2.
  EXPECT_EQ(row_text(p0, 1, 14), "Saved screen  ");
  EXPECT_EQ(row_text(p0, 2, 10), "second row");
  EXPECT_EQ(p0->data[1], 0x1E);
  EXPECT_EQ(row_text(page(1), 1, 8), "page one");
  EXPECT_EQ(p0->fg, 14u);
  EXPECT_EQ(p0->bg, 1u);
  EXPECT_EQ(p0->cursor_row, 3);
  EXPECT_EQ(p0->cursor_col, 5);
  EXPECT_EQ(p0->view_top, 2);
  EXPECT_EQ(p0->view_bottom, 20);
  // The pages record in the tool arguments makes page 1 the destination and page 0 the one
  // displayed.
  EXPECT_EQ(dest_image, page_table[1]);
  EXPECT_EQ(display_image.load(), page_table[0]);
}

TEST_F(ChainedStart, RestoresAPixelScreenAndItsPalette) {
  std::string pixels(320 * 200, '\0');
  // Byte i is i * 7 mod 256, so neighbouring bytes differ and a shifted or cut copy would be
  // caught. The 320 × 200 bytes are compared whole against page 0's data.
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<char>(i * 7);
  write_file("pixels.bin", pixels);
  ASSERT_EQ(run_tool({"chainpix.tmp", "/d", "screen", "13", "page", "0", "pixels.bin",
                      "palette", "254", "0xFF112233", "0xFF445566"}),
            0);
  start_with({kTail + "chainpix.tmp"});
  chained_start_check();
  EXPECT_EQ(take_error(), 0u);
  const RtImage* p0 = page(0);
  ASSERT_EQ(p0->mode, 13);
  EXPECT_EQ(std::memcmp(p0->data, pixels.data(), pixels.size()), 0);
  // The palette record starts at entry 254, so its two colours land in 254 and 255.
  EXPECT_EQ(p0->palette[254], 0xFF112233u);
  EXPECT_EQ(p0->palette[255], 0xFF445566u);
}

TEST_F(ChainedStart, ReadingStopsAtTheFirstRecordThatDoesNotFit) {
  const struct {
    const char* what;
    std::string records;
  } cases[] = {
      {"unknown tag", record(300, {})},
      {"a pixel mode's own text size", record(kChainScreen, {12, 80, 60})},
      {"a mode that does not exist", record(kChainScreen, {5, 0, 0})},
      {"a page of the wrong size", record(kChainPage, {0, 1, 2})},
      {"a page too far", [] {
         // 1 + 80 * 25 * 2 / 4 gives 1001 words: a page number, then 4000 bytes, two per cell of
         // an 80 by 25 page.
         std::vector<uint32_t> words(1 + 80 * 25 * 2 / 4, 0x07200720);
         words[0] = 70000;
         return record(kChainPage, words);
       }()},
      {"a page that does not exist", record(kChainPages, {9, 0})},
      {"a palette past 256", record(kChainPalette, {255, 1, 2})},
      {"a cursor outside the page", record(kChainCursor, {0, 26, 1, 1, 25})},
      {"a window upside down", record(kChainCursor, {0, 5, 1, 6, 4})},
      {"colours out of range", record(kChainColours, {0, 32, 0})},
      {"a length its tag does not allow", record(kChainColours, {0, 1})},
      {"no end record", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Resets to screen mode 0 so every round starts from the same screen.
    screen(0, 0, 0, 0, 1);
    // A record that works, the one that does not, then one that must not be reached.
    const std::string records = record(kChainColours, {0, 2, 0}) + c.records +
                                (c.records.empty() ? "" : record(kChainScreen, {13, 0, 0}) + record(kChainEnd, {}));
    // The directory length is 2, matching "/d".
    write_file("chaindmg.tmp", chain_bytes(2, "/d", records));
    start_with({"a", kTail + "chaindmg.tmp"});
    chained_start_check();
    EXPECT_EQ(take_error(), 0u);
    EXPECT_NE(page(0)->mode, 13) << "reading went on";
    if (page(0)->mode == 0) {  // the screen record case made a new screen
      EXPECT_EQ(page(0)->fg, 2u) << "the record before was lost";
    }
    EXPECT_EQ(scripted::directory_changes().back(), "/d") << "the directory is restored all the same";
    EXPECT_FALSE(exists("chaindmg.tmp"));
    EXPECT_EQ(command(), "a");
  }
}

TEST_F(ChainedStart, DamagedChainFilesAreDeletedAndChangeNothing) {
  // A fixed seed makes the garbage bytes the same in every run.
  std::mt19937 random(2024);
  std::string garbage(300, '\0');
  for (char& c : garbage) c = static_cast<char>(random());
  // Bytes 4 to 7 are the little-endian length word, so byte 7 is its top byte and the length is at
  // least 0xF7000000.
  garbage[7] = '\xF7';  // a directory length far beyond the file
  const struct {
    const char* what;
    const char* bytes;  // null: no such file
    std::string content;
  } cases[] = {
      {"missing", nullptr, ""},
      {"empty", "", ""},
      {"short", "", "\x01\x02\x03"},
      {"only the header", "", std::string(4, '\0')},
      {"truncated directory", "", chain_bytes(10, "/abc")},
      {"length 2^31", "", chain_bytes(0x80000000u, "/abc")},
      {"length 2^32 - 1", "", chain_bytes(0xFFFFFFFFu, "/abc")},
      {"length just above the limit", "", chain_bytes(kMaxChainDirectory + 1, std::string(kMaxChainDirectory + 1, 'd'))},
      {"empty directory", "", chain_bytes(0, "", record(kChainEnd, {}))},
      {"garbage", "", garbage},
  };
  write_file("keep.tmp", "keep");
  write_file("chainabd.tmp", "another chain file");
  // A copy of page 0, taken before any case, so its mode and width can be compared after all of
  // them.
  const RtImage before = *page(0);
  // Had a length been believed and allocated, the peak would grow; the limit is 64 MB, counted in
  // kB.
  const long peak_before = peak_memory_kb();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // With null bytes nothing is written. "missing" runs first, before any chain file exists, and
    // later rounds find the file already deleted.
    if (c.bytes) write_file("chainabc.tmp", c.content);
    start_with({"a", kTail + "chainabc.tmp"});
    chained_start_check();
    EXPECT_EQ(take_error(), 0u);
    // A damaged chain file is deleted all the same, and the tail is still removed from the
    // command.
    EXPECT_FALSE(exists("chainabc.tmp"));
    EXPECT_EQ(command(), "a");
  }
  EXPECT_LT(peak_memory_kb() - peak_before, 64 * 1024) << "a length field was believed";
  EXPECT_TRUE(scripted::directory_changes().empty());
  EXPECT_EQ(contents("keep.tmp"), "keep");
  EXPECT_EQ(contents("chainabd.tmp"), "another chain file");
  EXPECT_EQ(page(0)->mode, before.mode);
  EXPECT_EQ(page(0)->width, before.width);
  EXPECT_EQ(freefile(), 1);
}

TEST_F(ChainedStart, TheDirectoryEndsAtAZeroByte) {
  // The directory is the six bytes "/ab\0cd" with a zero at offset 3; only "/ab" reaches the
  // directory change.
  write_file("chainzer.tmp", chain_bytes(6, std::string("/ab\0cd", 6), record(kChainEnd, {})));
  start_with({kTail + "chainzer.tmp"});
  chained_start_check();
  EXPECT_EQ(scripted::directory_changes(), std::vector<std::string>{"/ab"});
}

TEST_F(ChainedStart, AFolderOfThatNameIsAnErrorAndStays) {
  // A folder stands where the chain file would be.
  std::filesystem::create_directory("chainabc.tmp");
  start_with({"a", kTail + "chainabc.tmp"});
  chained_start_check();
  EXPECT_EQ(take_error(), 70u) << "reported at the end of the first statement";
  EXPECT_TRUE(std::filesystem::is_directory("chainabc.tmp"));
  EXPECT_TRUE(scripted::directory_changes().empty());
  EXPECT_EQ(command(), "a");
}

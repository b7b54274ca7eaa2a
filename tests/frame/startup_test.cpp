// Start-up pieces: the command string, the executable's folder and the time base.
#include <gtest/gtest.h>

#include "runtime/frame/command_line.h"
#include "runtime/frame/low_memory.h"
#include "runtime/frame/time_base.h"
#include "runtime/platform/scripted.h"
#include "runtime/strings/string_store.h"

namespace {
std::string text_of(const RtString* s) {
  // Built from data and len, so the text is read without relying on a terminator.
  return std::string(reinterpret_cast<const char*>(s->data), static_cast<std::size_t>(s->len));
}
}  // namespace

TEST(CommandString, JoinsArgumentsWithSingleSpaces) {
  char prog[] = "ravok", a[] = "a", bc[] = "b c", empty[] = "";
  struct Case {
    std::vector<char*> argv;
    const char* joined;
  };
  // No arguments join to an empty string, "b c" stays one argument with its inner space, and an
  // empty argument leaves two spaces.
  const Case cases[] = {
      {{prog}, ""},
      {{prog, a, bc}, "a b c"},  // typed as: ravok a  "b c"
      {{prog, a, empty, a}, "a  a"},
  };
  for (const Case& c : cases) {
    // Copied because join_arguments takes a non-const char**.
    std::vector<char*> argv = c.argv;
    EXPECT_EQ(join_arguments(static_cast<int>(argv.size()), argv.data()), c.joined);
  }
}

TEST(CommandString, IsPermanentAndCommandDollarCopiesIt) {
  string_store_init();
  char prog[] = "ravok", a[] = "a", bc[] = "b c";
  char* argv[] = {prog, a, bc};
  command_string_init(3, argv);
  // The permanent string has tmp 0. COMMAND$ hands back a temporary (tmp 1) with its own data, so
  // a caller freeing it cannot touch command_string.
  EXPECT_EQ(text_of(command_string), "a b c");
  EXPECT_EQ(command_string->tmp, 0);
  RtString* copy = command_dollar();
  EXPECT_EQ(text_of(copy), "a b c");
  EXPECT_EQ(copy->tmp, 1);
  EXPECT_NE(copy->data, command_string->data);
}

TEST(ExeFolder, CutsAfterTheLastSeparator) {
  // The cut is made at the last '/' or '\\'. "C:ravok.exe" keeps "C:", a path without any
  // separator comes back whole, and a leading '/' gives an empty folder.
  const std::pair<const char*, const char*> cases[] = {
      {"/usr/games/ravok", "/usr/games"},
      {"C:\\games\\ravok.exe", "C:\\games"},
      {"C:ravok.exe", "C:"},
      {"ravok", "ravok"},
      {"/ravok", ""},
  };
  for (const auto& [path, folder] : cases) EXPECT_EQ(folder_of(path), folder) << path;
}

TEST(ProgramName, WithoutFoldersOrAWindowsSuffix) {
  // Folders are stripped at either separator and ".exe" is removed; "-errortest" stays. With no
  // arguments at all, the name is "ravok".
  const std::pair<const char*, const char*> cases[] = {
      {"/usr/games/ravok", "ravok"},
      {"build/ravok-errortest", "ravok-errortest"},
      {"C:\\Games\\The Ravok\\ravok.exe", "ravok"},
      {"Z:\\tmp/ravok.exe", "ravok"},
      {"ravok", "ravok"},
  };
  for (const auto& [path, name] : cases) {
    char* argv[] = {const_cast<char*>(path)};
    EXPECT_EQ(program_name(1, argv), name) << path;
  }
  EXPECT_EQ(program_name(0, nullptr), "ravok");
}

TEST(ExeFolder, StartUpChangesToIt) {
  scripted::set_executable_path("/opt/ravok/bin/ravok");
  exe_folder_init();
  EXPECT_EQ(exe_folder, "/opt/ravok/bin");
  EXPECT_EQ(scripted::directory_changes(), std::vector<std::string>{"/opt/ravok/bin"});
}

TEST(TickCount, RunsFromMidnightAndWraps) {
  clock_ms_at_start = 5000;
  day_ms_at_start = 0;
  EXPECT_EQ(tick_count_at(5000), 0u);
  // One hour is 3,600,000 ms, which gives 65,520 ticks. A whole day is 24 × 65,520 = 1,572,480
  // ticks, so the last millisecond before midnight gives 1,572,479 and the next one gives 0.
  EXPECT_EQ(tick_count_at(5000 + 3600000), 65520u);
  day_ms_at_start = 86399999;
  EXPECT_EQ(tick_count_at(5000), 1572479u);
  EXPECT_EQ(tick_count_at(5001), 0u);
  // The millisecond clock wrapping at 2^32 does not disturb the count.
  clock_ms_at_start = 0xFFFFFF00u;
  day_ms_at_start = 0;
  // The sum overflows 32 bits, but the elapsed time still comes out as 3,600,000 ms, giving 65,520
  // ticks again.
  EXPECT_EQ(tick_count_at(0xFFFFFF00u + 3600000u), 65520u);
}

TEST(TickCount, StoredLowByteFirstLeavingTheFourthByte) {
  LowMemory[kTickCount + 3] = 0xAA;
  // The value 0x0011_80B0 is stored as B0, 80, 11, and the fourth byte keeps its 0xAA.
  store_tick_count(0x01180B0);  // 1,147,056: bits above 24 are not stored
  EXPECT_EQ(LowMemory[kTickCount], 0xB0);
  EXPECT_EQ(LowMemory[kTickCount + 1], 0x80);
  EXPECT_EQ(LowMemory[kTickCount + 2], 0x11);
  EXPECT_EQ(LowMemory[kTickCount + 3], 0xAA);
}

TEST(TimeBase, TakesLocalTimeOfTheNextSecond) {
  scripted::set_calendar(1000);
  scripted::set_clock_ms(777);
  scripted::set_local_time(true, {1, 2, 3});
  time_base_init();
  EXPECT_EQ(clock_ms_at_start, 777u);
  // A local time of 01:02:03 becomes 3,723 seconds, that is 3,723,000 ms since midnight, paired
  // with the clock reading of 777.
  EXPECT_EQ(day_ms_at_start, (3600u + 120u + 3u) * 1000u);
}

TEST(TimeBase, FailuresGiveZero) {
  // With the calendar reporting failure and local time failing, the day offset falls back to 0.
  scripted::set_calendar(-1);  // unavailable: no wait
  scripted::set_local_time(false, {5, 0, 0});
  time_base_init();
  EXPECT_EQ(day_ms_at_start, 0u);
}

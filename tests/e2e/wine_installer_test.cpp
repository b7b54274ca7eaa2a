// The Windows installer under Wine, as a player meets it: a silent install puts the game,
// its README and license, the uninstaller, a Start-menu shortcut and the entry of the
// installed programs in place; the game starts from the shortcut; an install over an
// installation, in its folder or another, replaces it; the silent uninstall leaves
// nothing of the game behind. And the pages a player clicks through, with the keys a
// player would press. The test command runs these under openbox, in a Wine prefix and
// with a Wine server of their own (WINEPREFIX); RAVOK_CAPTURE_DIR, when set, receives
// the pictures of the pages.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/game_window.h"
#include "tests/e2e/wine_programs.h"

namespace {

namespace fs = std::filesystem;
using game_window::Clock;
using game_window::Game;
using wine_programs::output_of;
using wine_programs::under_wine;
using wine_programs::unix_path;
using wine_programs::windows_build;

constexpr char kUninstallKey[] =
    "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\The Ravok";
constexpr char kIntroduction[] = "You come back from a long hike along the ridge, tired but happy.";

struct Value {
  std::string type, data;
  bool operator==(const Value&) const = default;
};
void PrintTo(const Value& value, std::ostream* out) { *out << value.type << " [" << value.data << "]"; }
using Values = std::map<std::string, Value>;

// The values of the game's Uninstall key, as "reg query" lists them
// ("    Name    REG_SZ    data"); empty when the key is not there.
Values uninstall_entry() {
  Values values;
  const auto lines = output_of("reg", {"query", kUninstallKey});
  if (!lines) return values;
  const std::string gap = "    ";
  for (const std::string& line : *lines) {
    if (line.rfind(gap, 0) != 0) continue;
    const std::size_t type_at = line.find(gap, gap.size());
    if (type_at == std::string::npos) continue;
    const std::size_t data_at = line.find(gap, type_at + gap.size());
    const std::string name = line.substr(gap.size(), type_at - gap.size());
    if (data_at == std::string::npos) {
      values[name] = {line.substr(type_at + gap.size()), ""};
    } else {
      values[name] = {line.substr(type_at + gap.size(), data_at - type_at - gap.size()),
                      line.substr(data_at + gap.size())};
    }
  }
  return values;
}

std::string file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// Text as UTF-16 little-endian, as a shortcut keeps its paths.
std::string utf16(const std::string& text) {
  std::string wide;
  for (const char c : text) {
    wide += c;
    wide += '\0';
  }
  return wide;
}

class WineInstaller : public X11Test {
 protected:
  void SetUp() override {
    X11Test::SetUp();
    ASSERT_NE(std::getenv("WINEPREFIX"), nullptr) << "no Wine prefix: run these through tools/test.sh";
    setup_ = wine_programs::build_file("ravok-", "-windows-x64-setup.exe");
    ASSERT_FALSE(setup_.empty()) << "no installer in " << windows_build()
                                 << ": run tools/build-windows.sh";
    // ravok-VERSION-windows-x64-setup.exe
    const std::string name = setup_.filename().string();
    version_ = name.substr(6, name.size() - 6 - std::string("-windows-x64-setup.exe").size());
    ASSERT_TRUE(uninstall_entry().empty()) << "the game is installed already";
    const auto appdata = output_of("cmd", {"/c", "echo %APPDATA%"});
    const auto temp = output_of("cmd", {"/c", "echo %TEMP%"});
    ASSERT_TRUE(appdata && temp && !appdata->empty() && !temp->empty());
    shortcut_ = unix_path(appdata->front() + "\\Microsoft\\Windows\\Start Menu\\Programs\\The Ravok.lnk");
    temp_ = unix_path(temp->front());
  }

  // Whatever a failed test left installed goes, so that the next one starts clean.
  void TearDown() override {
    const Values entry = uninstall_entry();
    if (entry.count("InstallLocation") != 0) {
      uninstall(unix_path(entry.at("InstallLocation").data));
    }
  }

  // The programs that the installer and the uninstaller start (the game, the command
  // prompt that removes the uninstaller's copy) write into a pipe of their own, not into
  // the test's output, which ctest reads to its end.

  // Runs the installer silently, into folder when one is given; its exit code, or -1.
  int install(const std::string& folder = "") {
    std::vector<std::string> args = {"/S"};
    if (!folder.empty()) {
      // The folder comes last and unquoted, as "/D=C:\Games\The Ravok": Wine puts
      // quotes around an argument with a space, so each word goes as one.
      std::istringstream words("/D=" + folder);
      for (std::string word; words >> word;) args.push_back(word);
    }
    Child installer(under_wine(setup_.string(), std::move(args)), true, "/dev/null");
    const std::optional<int> status = installer.wait_exit(60000);
    return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
  }

  // The silent uninstall of the installation in folder: it returns at once and finishes
  // from a copy of itself in the temporary folder, so this waits until nothing is left.
  // What is still there after 30 s, or "" when nothing is.
  std::string uninstall(const fs::path& folder) {
    Child uninstaller(under_wine((folder / "uninstall.exe").string(), {"/S"}), true, "/dev/null");
    const std::optional<int> status = uninstaller.wait_exit(60000);
    if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0) return "the uninstaller failed";
    return left_after(folder);
  }

  // What of the installation in folder is still there once it has had 30 s to go.
  std::string left_after(const fs::path& folder) {
    std::string left;
    const auto give_up = Clock::now() + std::chrono::seconds(30);
    do {
      left = what_is_left(folder);
      if (left.empty()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    } while (Clock::now() < give_up);
    return left;
  }

  // What of the game is still there: the folder, the shortcut, the Uninstall key, the
  // uninstaller's temporary copy.
  std::string what_is_left(const fs::path& folder) {
    std::string left;
    if (fs::exists(folder)) left += " the folder " + folder.string();
    if (fs::exists(shortcut_)) left += " the shortcut";
    if (!uninstall_entry().empty()) left += " the Uninstall key";
    for (const std::string& name : names_in(temp_)) {
      if (name.rfind("~nsu", 0) == 0) left += " " + (temp_ / name).string();
    }
    return left;
  }

  // The installation as the Uninstall key names it: its files as built, the key's
  // values, the shortcut to the game with the game's icon. The folder's Unix path.
  fs::path expect_installed_in(const std::string& location) {
    const Values entry = uninstall_entry();
    const fs::path folder = unix_path(location);
    EXPECT_EQ(entry.count("InstallLocation") ? entry.at("InstallLocation").data : "(none)", location);
    EXPECT_EQ(names_in(folder),
              (std::set<std::string>{"COPYING.txt", "README.txt", "ravok.exe", "uninstall.exe"}));
    EXPECT_TRUE(file_bytes(folder / "ravok.exe") == file_bytes(windows_build() / "ravok.exe"))
        << "ravok.exe is not the build's";
    for (const char* text : {"README.txt", "COPYING.txt"}) {
      EXPECT_TRUE(file_bytes(folder / text) == file_bytes(windows_build() / "zip" / text))
          << text << " is not the zip's";
    }

    const Values expected = {
        {"DisplayName", {"REG_SZ", "The Ravok"}},
        {"DisplayVersion", {"REG_SZ", version_}},
        {"Publisher", {"REG_SZ", "The Ravok Team"}},
        {"DisplayIcon", {"REG_SZ", location + "\\ravok.exe,0"}},
        {"InstallLocation", {"REG_SZ", location}},
        {"UninstallString", {"REG_SZ", "\"" + location + "\\uninstall.exe\""}},
        {"QuietUninstallString", {"REG_SZ", "\"" + location + "\\uninstall.exe\" /S"}},
        {"NoModify", {"REG_DWORD", "0x1"}},
        {"NoRepair", {"REG_DWORD", "0x1"}},
    };
    const auto value_of = [&entry](const std::string& name) {
      return entry.count(name) != 0 ? entry.at(name) : Value{"(none)", ""};
    };
    for (const auto& [name, value] : expected) EXPECT_EQ(value_of(name), value) << name;
    // The folder's size in KiB, as the list of installed programs shows it.
    uintmax_t bytes = 0;
    for (const auto& file : fs::directory_iterator(folder)) bytes += file.file_size();
    const Value size = value_of("EstimatedSize");
    EXPECT_EQ(size.type, "REG_DWORD");
    EXPECT_NEAR(static_cast<double>(std::strtol(size.data.c_str(), nullptr, 16)),
                static_cast<double>(bytes) / 1024, 4);

    const std::string link = file_bytes(shortcut_);
    EXPECT_GE(link.size(), 76u) << "no shortcut at " << shortcut_;
    if (link.size() >= 76) {
      // The shell link's flags: HasIconLocation.
      EXPECT_NE(static_cast<unsigned char>(link[20]) & 0x40, 0) << "the shortcut has no icon";
    }
    EXPECT_NE(link.find(utf16(location + "\\ravok.exe")), std::string::npos)
        << "the shortcut does not lead to the installed game";
    return folder;
  }

  // The uninstaller that the installer wrote carries the game's icon, every image of it
  // as the build drew it, and the version resource.
  void expect_uninstaller_face(const fs::path& folder) {
    const std::string uninstaller = file_bytes(folder / "uninstall.exe");
    const std::string icon = file_bytes(windows_build() / "cross" / "packaging" / "windows" / "ravok.ico");
    ASSERT_GE(icon.size(), 6u) << "no icon in the build";
    const auto number = [&icon](std::size_t at, int bytes) {
      uint32_t value = 0;
      for (int i = bytes - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(icon[at + i]);
      return value;
    };
    const uint32_t images = number(4, 2);
    EXPECT_EQ(images, 6u);
    for (uint32_t i = 0; i < images && 6 + 16 * (i + 1) <= icon.size(); ++i) {
      const uint32_t size = number(6 + 16 * i + 8, 4), offset = number(6 + 16 * i + 12, 4);
      ASSERT_LE(uint64_t{offset} + size, icon.size());
      EXPECT_NE(uninstaller.find(icon.substr(offset, size)), std::string::npos)
          << "the uninstaller lacks the icon's image " << i;
    }
    for (const std::string& text : {std::string("ProductVersion"), version_, std::string("The Ravok Team")}) {
      EXPECT_NE(uninstaller.find(utf16(text)), std::string::npos) << "no " << text << " in its version";
    }
  }

  // The top-level window of that name once it is there, activated as a click would
  // (under a window manager), so that keys go to it.
  std::optional<Window> activated(const std::string& name) {
    const auto window = x.find_window(name, 30000);
    if (window) x.request_activation(*window);
    return window;
  }

  // Starts the game from the Start-menu shortcut, as a player does, and sees its
  // introduction; the window's close ends it.
  void start_from_the_shortcut() {
    Game game(x, {}, "", under_wine("start", {"/wait", "/unix", shortcut_.string()}));
    ASSERT_TRUE(game.open(30000)) << "no game window";
    EXPECT_TRUE(game.wait_for_row(3, kIntroduction, 10000)) << "no introduction";
    x.send_delete_window(game.window());
    expect_clean_exit(game.process(), 5000);
  }

  fs::path setup_, shortcut_, temp_;
  std::string version_;
};

TEST_F(WineInstaller, InstallPlayInstallAgainAndUninstall) {
  ASSERT_EQ(install(), 0);
  const Values first = uninstall_entry();
  ASSERT_EQ(first.count("InstallLocation"), 1u) << "no Uninstall key";
  const std::string location = first.at("InstallLocation").data;
  // The user's own programs folder, which needs no administrator rights.
  EXPECT_NE(location.find("\\AppData\\Local\\Programs\\The Ravok"), std::string::npos) << location;
  const fs::path folder = expect_installed_in(location);
  expect_uninstaller_face(folder);
  start_from_the_shortcut();

  // Again over a damaged installation that says it is an older version: everything as
  // the first time.
  std::ofstream(folder / "README.txt", std::ios::app) << "damaged";
  ASSERT_TRUE(output_of("reg", {"add", kUninstallKey, "/v", "DisplayVersion", "/t", "REG_SZ",
                                "/d", "0.0.1", "/f"}));
  ASSERT_EQ(install(), 0);
  expect_installed_in(location);
  EXPECT_EQ(uninstall_entry(), first);
  start_from_the_shortcut();

  EXPECT_EQ(uninstall(folder), "") << "left behind";
}

// A second install goes where the first is, unless the player chooses another folder:
// then the first installation goes, and only the second is left.
TEST_F(WineInstaller, AnInstallIntoAnotherFolderTakesThePlaceOfTheFirst) {
  const std::string first = "C:\\Games\\The Ravok", second = "C:\\Games\\Ravok two";
  ASSERT_EQ(install(first), 0);
  expect_installed_in(first);
  ASSERT_EQ(install(), 0);
  expect_installed_in(first);
  ASSERT_EQ(install(second), 0);
  EXPECT_FALSE(fs::exists(unix_path(first))) << "the first installation is still there";
  const fs::path folder = expect_installed_in(second);
  EXPECT_EQ(uninstall(folder), "") << "left behind";
  fs::remove(unix_path("C:\\Games"));
}

// The player's way: the welcome page, the folder, the installation, and the finish page,
// whose Finish starts the game. Each page is kept as a picture once it has settled.
TEST_F(WineInstaller, ThePagesAPlayerClicksThrough) {
  Child installer(under_wine(setup_.string()), true, "/dev/null");
  const auto window = activated("The Ravok Setup");
  ASSERT_TRUE(window) << "no installer window";

  // The window's picture once it differs from before and has stopped changing (and,
  // for the finish page, once the game is installed).
  std::vector<uint32_t> shown;
  auto next_page = [&](const char* name, bool installed = false) {
    int width = 0, height = 0;
    std::vector<uint32_t> last;
    const auto until = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(400));
      std::vector<uint32_t> now = x.capture(*window, &width, &height);
      if (!now.empty() && now != shown && now == last && (!installed || !uninstall_entry().empty())) break;
      last = std::move(now);
    }
    EXPECT_NE(last, shown) << name << ": the page did not change";
    shown = last;
    wine_programs::keep_picture(shown, width, height, name);
  };

  next_page("installer-welcome");
  x.send_key("Return");  // Next
  next_page("installer-folder");
  const Values before = uninstall_entry();
  EXPECT_TRUE(before.empty()) << "installed before Install was pressed";
  x.send_key("Return");  // Install
  next_page("installer-finish", true);
  const Values entry = uninstall_entry();
  ASSERT_EQ(entry.count("InstallLocation"), 1u) << "not installed";
  const fs::path folder = expect_installed_in(entry.at("InstallLocation").data);
  EXPECT_FALSE(installer.wait_exit(0)) << "the installer ended before its finish page";

  x.send_key("Return");  // Finish, with "Start The Ravok" ticked
  expect_clean_exit(installer, 10000);
  // The installer started the game, not the test: the test only finds its window.
  Game game(x, {}, "", {"/bin/true"});
  ASSERT_TRUE(game.open(30000)) << "Finish did not start the game";
  EXPECT_TRUE(game.wait_for_row(3, kIntroduction, 10000)) << "no introduction";
  x.send_delete_window(game.window());
  const auto closing = Clock::now() + std::chrono::seconds(5);
  while (x.window_exists(game.window()) && Clock::now() < closing) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_FALSE(x.window_exists(game.window())) << "the game did not end";

  // The uninstaller's pages, as the list of installed programs starts it: Uninstall on
  // the first, Close on the last, which ends it.
  Child uninstaller(under_wine((folder / "uninstall.exe").string()), true, "/dev/null");
  // The title ends with the pages' sub-caption, a space.
  const auto un_window = activated("The Ravok Uninstall ");
  ASSERT_TRUE(un_window) << "no uninstaller window";
  x.send_key("Return");  // Uninstall
  const auto removing = Clock::now() + std::chrono::seconds(15);
  while (fs::exists(folder) && Clock::now() < removing) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_FALSE(fs::exists(folder)) << "Uninstall did not remove the game";
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_TRUE(x.window_exists(*un_window)) << "the uninstaller ended before its last page";
  x.send_key("Return");  // Close
  EXPECT_EQ(left_after(folder), "") << "left behind";
}

}  // namespace

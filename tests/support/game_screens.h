// What the game's screens look like to a player, for tests that read them back: which
// location a turn screen shows, where the countdown and the prompt are.
#pragma once

#include <string>
#include <vector>

namespace game_screens {

// The location (1 to 9) whose turn screen the rows (trailing spaces removed) show, or 0
// for any other screen.
int location_shown(const std::vector<std::string>& rows);

// Row 2, columns 32 to 42 of an untrimmed screen: the countdown.
std::string countdown(const std::vector<std::string>& screen);

// The row that holds the prompt "> " and what was typed after it, "(no prompt)" when
// there is none.
std::string prompt_row(const std::vector<std::string>& rows);

inline constexpr const char* kEndPrompt = "Press any key to continue";

}  // namespace game_screens

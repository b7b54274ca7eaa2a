/*
 * Recognises parts of the game's screens from rows of text: a turn screen by its help line and the
 * first line of its description, the countdown by fixed columns, and the prompt by its leading
 * marker.
 */
#include "tests/support/game_screens.h"

namespace game_screens {

namespace {
// The first description line of each location, on row 20.
const char* const kFirstLine[10] = {
    "",
    "You stand in what is left of your campsite. The silence feels wrong,",
    "The trail narrows here, strewn with fallen branches and loose stones.",
    "A steep ledge drops away in front of you and runs right up to the",
    "The air is fresh and the trees stand tall and close together. For a",
    "The smell of pine is everywhere and birds sing high in the branches.",
    "A heavy, rank smell hangs in the air. Some beast must be near,",
    "All at once the forest has gone silent. Not a bird, not a breath of",
    "There it is: your car, far off between the trees. Relief washes over",
    "Only a few feet from the car, you catch something from the corner of",
};
}  // namespace

int location_shown(const std::vector<std::string>& rows) {
  // A turn screen has exactly 30 rows, with the help line on row 18 (index 17) and the description
  // starting on row 20 (index 19).
  if (rows.size() != 30 || rows[17] != "If you are stuck just type HELP.") return 0;
  // Entry 0 is empty and skipped, so an empty row 20 never counts as a location.
  for (int n = 1; n <= 9; ++n) {
    if (rows[19] == kFirstLine[n]) return n;
  }
  return 0;
}

std::string countdown(const std::vector<std::string>& screen) {
  if (screen.size() < 2 || screen[1].size() < 42) return "";
  // Index 31 for 11 characters is columns 32 to 42 counted from 1; a row shorter than 42 gives an
  // empty string rather than part of a countdown.
  return screen[1].substr(31, 11);
}

std::string prompt_row(const std::vector<std::string>& rows) {
  for (const std::string& row : rows) {
    // rfind at position 0 tests for a prefix; a bare ">" also matches because trimmed rows have
    // lost the space after the prompt.
    if (row.rfind("> ", 0) == 0 || row == ">") return row;
  }
  return "(no prompt)";
}

}  // namespace game_screens

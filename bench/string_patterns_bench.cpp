// The game's command-line string patterns on the runtime's string store, side by side
// with the same work written with std::string. One command is one function call on both
// sides, so that bench/callgrind_counts.sh can count its instructions per call.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "runtime/frame/value_storage.h"
#include "runtime/strings/program_strings.h"
#include "runtime/strings/string_functions.h"
#include "runtime/strings/string_store.h"

namespace {

// The keys of one command as typed: letters, Backspaces (8) and corrections. The short
// one stays within std::string's inline buffer; the long one does not.
constexpr std::array<int, 22> kShortKeys = {'g', 'o', ' ', 'n', 'o', 'r', 't', 'x', 8, 'h', ' ',
                                            ' ', 'u', 's', 'e', 8,   8,   8,   8,   'e', 'a', 't'};
constexpr std::array<int, 40> kLongKeys = {' ', 'e', 'x', 'a', 'm', 'i', 'n', 'e', ' ', 't', 'h', 'e', ' ', 'o',
                                           'l', 'd', ' ', 'b', 'e', 'a', 'r', 'x', 8,   ' ', 'c', 'a', 'r', 'e',
                                           'f', 'u', 'l', 'l', 'y', 'y', 8,   ' ', ' ', 'n', 'o', 'w'};
constexpr const char* kWords[] = {"NORTH", "SOUTH", "EAST", "WEST", "EXAMINE", "USE KNIFE",
                                  "PLAY DEAD", "INVENTORY", "INV", "HELP", "QUIT", "GO NORTH EAT"};

void store_once() {
  static bool ready = false;
  if (!ready) {
    value_block_init();
    string_store_init();
    ready = true;
  }
}

// One command, statement by statement as the game writes it.
template <typename Keys>
[[gnu::noinline]] int32_t command_with_store(const Keys& keys, RtString* typed, RtString* cmd, const ProcedureMarks& marks) {
  string_assign(typed, string_empty());
  end_statement(marks);
  for (const int key : keys) {
    if (key == 8) {
      if (release_condition(marks, typed->len > 0 ? -1 : 0)) {
        string_assign(typed, func_left(typed, typed->len - 1));
        end_statement(marks);
      }
    } else {
      string_assign(typed, func_ucase(string_concat(typed, func_chr(key))));
      end_statement(marks);
    }
  }
  string_assign(cmd, func_ltrim(func_rtrim(func_ucase(typed))));
  end_statement(marks);
  int32_t matched = 0;
  for (const char* word : kWords) {
    if (release_condition(marks, string_equal(cmd, string_from_text(word)))) ++matched;
  }
  return matched;
}

template <const auto& Keys>
void BM_StringStore(benchmark::State& state) {
  store_once();
  const ProcedureMarks marks = procedure_enter();
  RtString* typed = string_variable();
  RtString* cmd = string_variable();
  for (auto _ : state) benchmark::DoNotOptimize(command_with_store(Keys, typed, cmd, marks));
  string_free(typed);
  string_free(cmd);
}
BENCHMARK(BM_StringStore<kShortKeys>)->Name("StringStore/short_command");
BENCHMARK(BM_StringStore<kLongKeys>)->Name("StringStore/long_command");

std::string upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; });
  return s;
}

std::string trim(const std::string& s) {
  const std::size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// The same expressions with value semantics: every function returns a new string.
template <typename Keys>
[[gnu::noinline]] int32_t command_with_std(const Keys& keys, std::string& typed, std::string& cmd) {
  typed = "";
  for (const int key : keys) {
    if (key == 8) {
      if (!typed.empty()) typed = typed.substr(0, typed.size() - 1);
    } else {
      typed = upper(typed + std::string(1, static_cast<char>(key)));
    }
  }
  cmd = trim(upper(typed));
  int32_t matched = 0;
  for (const char* word : kWords) {
    if (cmd == std::string(word)) ++matched;
  }
  return matched;
}

template <const auto& Keys>
void BM_StdString(benchmark::State& state) {
  std::string typed;
  std::string cmd;
  for (auto _ : state) benchmark::DoNotOptimize(command_with_std(Keys, typed, cmd));
}
BENCHMARK(BM_StdString<kShortKeys>)->Name("StdString/short_command");
BENCHMARK(BM_StdString<kLongKeys>)->Name("StdString/long_command");

}  // namespace

BENCHMARK_MAIN();

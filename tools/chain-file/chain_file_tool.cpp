// chain-file OUTPUT DIRECTORY [RECORD ...]
//
// Writes a chain file: the saved directory, the screen-state records in the order
// given, the end record and the trailer (layout: docs/chain-file.md). Bad arguments: a
// message on standard error and exit code 2; a file that cannot be written: exit code 1.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/files/chain_file.h"

namespace {

const char* const usage =
    "usage: chain-file OUTPUT DIRECTORY [RECORD ...]\n"
    "RECORD is one of\n"
    "  screen MODE [COLUMNS ROWS]          SCREEN mode; text size for mode 0\n"
    "  page N BYTES-FILE                   page N's memory, exactly as many bytes as it holds\n"
    "  text N COLUMNS ROWS ATTR TEXT       page N of a text screen: TEXT's lines (split at\n"
    "                                      line feeds), padded with spaces\n"
    "  pages ACTIVE VISUAL                 the active and the visual page\n"
    "  palette FIRST COLOUR ...            palette entries from FIRST on, as 0xAARRGGBB\n"
    "  colours PAGE FG BG                  the page's foreground and background\n"
    "  cursor PAGE ROW COLUMN TOP BOTTOM   the page's cursor and text window (1-based)\n"
    "The chained program finds OUTPUT in its executable's folder under a name\n"
    "chainXYZ.tmp, given after the chain marker on its command line.\n";

// Every argument error ends here with exit code 2 after the message and the usage, so main never
// continues past bad input.
[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "chain-file: %s\n%s", message.c_str(), usage);
  std::exit(2);
}

int64_t number(const char* text) {
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(text, &end, 0);
  // Accepts -2^31 to 2^32-1 so signed values and unsigned colours such as 0xFF00FF00 both fit;
  // base 0 reads "0x10" as 16 and "010" as 8, and trailing junk or overflow fails.
  if (errno != 0 || end == text || *end != '\0' || value < INT32_MIN || value > UINT32_MAX) {
    fail(std::string("not a 32-bit number: \"") + text + "\"");
  }
  return value;
}

// Little-endian: 0x11223344 is written 44 33 22 11, and -1 wraps to FF FF FF FF.
void put_word(std::vector<uint8_t>& out, int64_t value) {
  const auto v = static_cast<uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// Each record is a tag word, the payload length in bytes, then the payload; an empty payload gives
// only the 8 header bytes.
void put_record(std::vector<uint8_t>& out, uint32_t tag, const std::vector<uint8_t>& payload) {
  put_word(out, tag);
  put_word(out, static_cast<int64_t>(payload.size()));
  out.insert(out.end(), payload.begin(), payload.end());
}

class Args {
 public:
  Args(int argc, char** argv) : argc_(argc), argv_(argv) {}
  bool more() const { return at_ < argc_; }
  // Peeks without consuming or range-checking, so optional number lists stop at the next record
  // name; an out-of-range number still passes here and fails in value().
  bool next_is_number() const {
    if (!more()) return false;
    char* end = nullptr;
    std::strtoll(argv_[at_], &end, 0);
    return end != argv_[at_] && *end == '\0';
  }
  const char* text(const char* what) {
    if (!more()) fail(std::string("missing ") + what);
    // Consumes one argument, or exits with code 2 naming what was missing.
    return argv_[at_++];
  }
  int64_t value(const char* what) { return number(text(what)); }

 private:
  int argc_;
  char** argv_;
  // Starts at 1 to skip the program name.
  int at_ = 1;
};

// The payload is the page number, then columns times rows cells of character byte and attribute
// byte, row by row: 2 columns, 1 row and TEXT "A" give 'A', attr, ' ', attr after the page word.
std::vector<uint8_t> text_page(Args& args) {
  std::vector<uint8_t> payload;
  put_word(payload, args.value("page number"));
  const int64_t cols = args.value("columns"), rows = args.value("rows"), attr = args.value("attribute");
  if (cols < 1 || cols > 255 || rows < 1 || rows > 255 || attr < 0 || attr > 255) {
    fail("text pages are 1 to 255 columns and rows, attributes 0 to 255");
  }
  // Starts with one empty line so an empty TEXT still yields a row; "a\nb" yields lines "a" and
  // "b", and lines past ROWS are dropped.
  std::vector<std::string> lines(1);
  for (const char* c = args.text("text"); *c != '\0'; ++c) {
    if (*c == '\n') {
      lines.emplace_back();
    } else {
      lines.back() += *c;
    }
  }
  for (int64_t r = 0; r < rows; ++r) {
    // Rows beyond TEXT's lines are filled with spaces.
    const std::string line = r < static_cast<int64_t>(lines.size()) ? lines[r] : "";
    for (int64_t c = 0; c < cols; ++c) {
      // Longer lines are cut at COLUMNS, shorter ones padded with spaces.
      payload.push_back(c < static_cast<int64_t>(line.size()) ? static_cast<uint8_t>(line[c]) : ' ');
      payload.push_back(static_cast<uint8_t>(attr));
    }
  }
  return payload;
}

std::vector<uint8_t> page_from_file(Args& args) {
  std::vector<uint8_t> payload;
  put_word(payload, args.value("page number"));
  const char* path = args.text("bytes file");
  std::ifstream in(path, std::ios::binary);
  if (!in) fail(std::string("cannot read \"") + path + "\"");
  // The file's bytes are copied whatever their count; matching the page's size is left to the
  // caller.
  payload.insert(payload.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return payload;
}

}  // namespace

// Arguments are consumed left to right: OUTPUT, DIRECTORY, then records until none are left.
int main(int argc, char** argv) {
  Args args(argc, argv);
  const std::string output = args.text("OUTPUT");
  const std::string directory = args.text("DIRECTORY");
  // Checked before anything is built, so an overlong directory never reaches the file.
  if (directory.size() > kMaxChainDirectory) fail("the directory is longer than a chain file takes");

  std::vector<uint8_t> out;
  put_word(out, 0);  // the header word: read and not used
  // The directory's length word, then its bytes with no terminator.
  put_word(out, static_cast<int64_t>(directory.size()));
  out.insert(out.end(), directory.begin(), directory.end());

  while (args.more()) {
    const std::string kind = args.text("record");
    std::vector<uint8_t> payload;
    uint32_t tag = 0;
    if (kind == "screen") {
      tag = kChainScreen;
      put_word(payload, args.value("mode"));
      // COLUMNS and ROWS are optional and default to 0 and 0; once COLUMNS is a number, ROWS must
      // follow as a number.
      const bool sized = args.next_is_number();
      put_word(payload, sized ? args.value("columns") : 0);
      put_word(payload, sized ? args.value("rows") : 0);
    } else if (kind == "page") {
      tag = kChainPage;
      payload = page_from_file(args);
    } else if (kind == "text") {
      // A text record is a page record whose bytes are built from TEXT rather than read from a
      // file.
      tag = kChainPage;
      payload = text_page(args);
    } else if (kind == "pages") {
      tag = kChainPages;
      put_word(payload, args.value("active page"));
      put_word(payload, args.value("visual page"));
    } else if (kind == "palette") {
      tag = kChainPalette;
      // The following numeric arguments become colours from FIRST on; zero colours are allowed.
      put_word(payload, args.value("first index"));
      while (args.next_is_number()) put_word(payload, args.value("colour"));
    } else if (kind == "colours") {
      tag = kChainColours;
      for (const char* what : {"page", "foreground", "background"}) put_word(payload, args.value(what));
    } else if (kind == "cursor") {
      tag = kChainCursor;
      for (const char* what : {"page", "row", "column", "window top", "window bottom"}) {
        put_word(payload, args.value(what));
      }
    } else {
      fail("unknown record \"" + kind + "\"");
    }
    // The record is appended only once its payload is complete, so its length word is exact.
    put_record(out, tag, payload);
  }
  // The end record has an empty payload.
  put_record(out, kChainEnd, {});
  put_word(out, 0);  // the trailer word: read and not used

  // Opened only after all arguments were checked, so bad arguments never leave a partial file; an
  // existing file is replaced.
  std::ofstream file(output, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  // A failed open or write leaves the stream in a failed state, so flush reports it; this gives
  // exit code 1, unlike the 2 of argument errors.
  if (!file.flush()) {
    std::fprintf(stderr, "chain-file: cannot write \"%s\"\n", output.c_str());
    return 1;
  }
  return 0;
}

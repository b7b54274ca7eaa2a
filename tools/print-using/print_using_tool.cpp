// print-using PICTURE TYPE:VALUE [TYPE:VALUE ...]   PRINT USING of the values
// print-using --str TYPE:VALUE                      STR$ of the value
//
// Prints the text and a newline; after a run-time error a second line "error N".
// Bad arguments: a message on standard error and exit code 2.
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <variant>
#include <vector>

#include "runtime/frame/errors.h"
#include "runtime/strings/print_using.h"
#include "runtime/strings/str_dollar.h"
#include "runtime/strings/string_store.h"

namespace {

// Printed after every message from fail, so each argument error also shows the accepted types.
const char* const usage =
    "usage: print-using PICTURE TYPE:VALUE [TYPE:VALUE ...]\n"
    "       print-using --str TYPE:VALUE\n"
    "PICTURE types: single double float int64 uint64 string\n"
    "--str types:   int8 int16 int32 int64 uint8 uint16 uint32 uint64 single double\n";

// Every argument error exits with code 2 and writes only to standard error, never to standard
// output.
[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "print-using: %s\n%s", message.c_str(), usage);
  std::exit(2);
}

struct Arg {
  std::string type;
  std::string value;
};

// It splits at the first colon, so a value may hold colons: "string:a:b" gives type "string" and
// value "a:b". An empty type such as ":5" passes here and is refused by the type lookup.
Arg split(const char* text) {
  const char* colon = std::strchr(text, ':');
  if (!colon) fail(std::string("expected TYPE:VALUE, got \"") + text + "\"");
  return {std::string(text, colon), std::string(colon + 1)};
}

[[noreturn]] void bad_value(const Arg& a) {
  fail("cannot read \"" + a.value + "\" as " + a.type);
}

// The empty check is needed because strtoll leaves end at the terminator on empty text. The bounds
// make "int8:200" fail while "int8:-128" passes.
int64_t parse_signed(const Arg& a, int64_t low, int64_t high) {
  const char* text = a.value.c_str();
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text, &end, 10);
  if (a.value.empty() || *end != '\0' || errno == ERANGE || v < low || v > high) bad_value(a);
  return v;
}

// The scan for a first digit refuses a minus sign, empty text and text of spaces only. strtoull
// then reads from the start and takes at most one plus sign, so "++5" is refused by the leftover
// check.
uint64_t parse_unsigned(const Arg& a, uint64_t high) {
  const char* text = a.value.c_str();
  const char* digits = text;
  while (*digits == ' ' || *digits == '+') ++digits;
  // strtoull takes "-1" as the largest value; a minus sign is an error here.
  if (*digits < '0' || *digits > '9') bad_value(a);
  char* end = nullptr;
  errno = 0;
  const unsigned long long v = std::strtoull(text, &end, 10);
  // "uint8:256" passes the digit scan and strtoull but is refused here by the bound.
  if (*end != '\0' || errno == ERANGE || v > high) bad_value(a);
  return v;
}

template <typename T>
T parse_real(const Arg& a, T (*convert)(const char*, char**)) {
  const char* text = a.value.c_str();
  char* end = nullptr;
  // The library also reads words such as "inf" and "nan", so they reach the formatter. errno is
  // not checked, so underflow is kept along with overflow.
  const T v = convert(text, &end);
  // Overflow to infinity is kept: the formatter's answer to it is worth seeing.
  if (a.value.empty() || end == text || *end != '\0') bad_value(a);
  return v;
}

// The literal is assigned into a string from string_new. run_using frees each per-value copy with
// string_free, while the picture lives for the whole run.
RtString* permanent(const std::string& text) {
  RtString* s = string_new(0, false);
  string_assign(s, string_from_literal(text.data(), static_cast<int32_t>(text.size())));
  return s;
}

void print_result(const RtString* text) {
  // It writes len bytes rather than stopping at a zero byte. The error line follows only when an
  // error is still pending after formatting.
  std::fwrite(text->data, 1, static_cast<size_t>(text->len), stdout);
  std::fputc('\n', stdout);
  if (error_is_pending()) std::printf("error %" PRIu32 "\n", pending_error.load());
}

int run_str(const Arg& a) {
  RtString* text = nullptr;
  // Each type is parsed within its own range before the cast, so the narrowing never changes the
  // value. The cast's static type picks the str_dollar overload: "int8:-5" calls the int8_t one.
  if (a.type == "int8") text = str_dollar(static_cast<int8_t>(parse_signed(a, INT8_MIN, INT8_MAX)));
  else if (a.type == "int16") text = str_dollar(static_cast<int16_t>(parse_signed(a, INT16_MIN, INT16_MAX)));
  else if (a.type == "int32") text = str_dollar(static_cast<int32_t>(parse_signed(a, INT32_MIN, INT32_MAX)));
  else if (a.type == "int64") text = str_dollar(static_cast<int64_t>(parse_signed(a, INT64_MIN, INT64_MAX)));
  else if (a.type == "uint8") text = str_dollar(static_cast<uint8_t>(parse_unsigned(a, UINT8_MAX)));
  else if (a.type == "uint16") text = str_dollar(static_cast<uint16_t>(parse_unsigned(a, UINT16_MAX)));
  else if (a.type == "uint32") text = str_dollar(static_cast<uint32_t>(parse_unsigned(a, UINT32_MAX)));
  else if (a.type == "uint64") text = str_dollar(static_cast<uint64_t>(parse_unsigned(a, UINT64_MAX)));
  else if (a.type == "single") text = str_dollar(parse_real<float>(a, std::strtof));
  else if (a.type == "double") text = str_dollar(parse_real<double>(a, std::strtod));
  else fail("unknown type \"" + a.type + "\" for --str");
  // An unknown type ends in fail above, so text is always set here.
  print_result(text);
  return 0;
}

using Value = std::variant<float, double, long double, int64_t, uint64_t, std::string>;

// The variant alternative chosen here, with "float" held as long double, later decides which
// using_ formatter run_using calls.
Value parse_value(const Arg& a) {
  if (a.type == "single") return parse_real<float>(a, std::strtof);
  if (a.type == "double") return parse_real<double>(a, std::strtod);
  if (a.type == "float") return parse_real<long double>(a, std::strtold);
  if (a.type == "int64") return parse_signed(a, INT64_MIN, INT64_MAX);
  if (a.type == "uint64") return parse_unsigned(a, UINT64_MAX);
  if (a.type == "string") return a.value;
  fail("unknown type \"" + a.type + "\"");
}

// count includes the picture: args[0] is the picture and args[1] through args[count-1] are the
// values.
int run_using(int count, char** args) {
  // Read every argument before formatting, so that bad input prints nothing else.
  const std::string picture_text = args[0];
  std::vector<Value> values;
  for (int i = 1; i < count; ++i) values.push_back(parse_value(split(args[i])));

  // After each value, temporaries are released back to this mark, so they do not pile up over many
  // values.
  const uint32_t tmp_mark = string_tmp_mark();
  RtString* output = string_new(0, false);
  RtString* picture = permanent(picture_text);
  // Each formatter returns its place in the picture, which the next call takes up, so the
  // picture's fields are used in turn across the values.
  int32_t position = 0;
  for (const Value& v : values) {
    // Once an error is pending, the rest of the values are skipped, and the text so far is printed
    // with the error line.
    if (error_is_pending()) break;
    if (auto* x = std::get_if<float>(&v)) position = using_single(picture, *x, position, output);
    else if (auto* d = std::get_if<double>(&v)) position = using_double(picture, *d, position, output);
    else if (auto* e = std::get_if<long double>(&v)) position = using_float(picture, *e, position, output);
    else if (auto* i = std::get_if<int64_t>(&v)) position = using_int64(picture, *i, position, output);
    else if (auto* u = std::get_if<uint64_t>(&v)) position = using_uint64(picture, *u, position, output);
    else {
      RtString* s = permanent(std::get<std::string>(v));
      position = using_string(picture, position, output, s);
      string_free(s);
    }
    string_release_tmps(tmp_mark, 0);
  }
  print_result(output);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The store is set up before any path can make an RtString.
  string_store_init();
  if (argc >= 2 && std::strcmp(argv[1], "--str") == 0) {
    if (argc != 3) fail("--str takes exactly one TYPE:VALUE");
    return run_str(split(argv[2]));
  }
  // Fewer than three arguments means there is no value after the picture.
  if (argc < 3) fail("a picture and at least one TYPE:VALUE are needed");
  return run_using(argc - 1, argv + 1);
}

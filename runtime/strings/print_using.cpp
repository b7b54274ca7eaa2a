#include "runtime/strings/print_using.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/frame/errors.h"

namespace {

// One numeric field as scanned from the picture.
struct NumericField {
  bool leading_plus = false;
  bool dollar = false;
  bool star_fill = false;
  int32_t int_places = 0;  // digit positions before the point, commas, ** and $$ included
  bool comma = false;
  bool point = false;
  int32_t frac_places = 0;
  bool trailing_plus = false;
  bool trailing_minus = false;
  int32_t exp_digits = 0;  // 0 for fixed notation, else 2 or 3
};

// The interpreter's working text and rounding digits: one per runtime, reused so that
// a statement allocates nothing once they have grown.
struct UsingState {
  std::string text;
  std::vector<char> rounded;
};

UsingState& state() {
  static UsingState s;
  return s;
}

bool starts_with(const uint8_t* at, int32_t remaining, const char* marks) {
  const auto n = static_cast<int32_t>(std::strlen(marks));
  return remaining >= n && std::memcmp(at, marks, static_cast<size_t>(n)) == 0;
}

// Scans a numeric field from `p`; returns the position after it. The field counts only
// when the result of is_numeric() is true.
int32_t scan_numeric_field(const uint8_t* pic, int32_t n, int32_t p, NumericField& f) {
  int scan_state = 0;  // 0 start, 1 after a leading +, 2 integer part, 3 after the point, 4 after ^
  int32_t i = p;
  while (i < n) {
    const uint8_t c = pic[i];
    const int32_t remaining = n - i;
    if (scan_state >= 2 && (c == '+' || c == '-')) {
      (c == '+' ? f.trailing_plus : f.trailing_minus) = true;
      ++i;
      break;
    }
    if ((scan_state == 2 || scan_state == 3) && c == '^') {
      if (starts_with(pic + i, remaining, "^^^^^")) {
        f.exp_digits = 3;
        i += 5;
        scan_state = 4;
        continue;
      }
      if (starts_with(pic + i, remaining, "^^^^")) {
        f.exp_digits = 2;
        i += 4;
        scan_state = 4;
        continue;
      }
      break;
    }
    if (scan_state == 3 && c == '#') {
      ++f.frac_places;
    } else if (scan_state == 2 && c == ',') {
      f.comma = true;
      ++f.int_places;
    } else if (scan_state <= 2 && c == '#') {
      ++f.int_places;
      scan_state = 2;
    } else if (scan_state <= 2 && c == '.') {
      f.point = true;
      scan_state = 3;
    } else if (scan_state <= 1 && starts_with(pic + i, remaining, "**$")) {
      f.star_fill = f.dollar = true;
      f.int_places = 2;
      i += 3;
      scan_state = 2;
      continue;
    } else if (scan_state <= 1 && starts_with(pic + i, remaining, "**")) {
      f.star_fill = true;
      f.int_places = 2;
      i += 2;
      scan_state = 2;
      continue;
    } else if (scan_state <= 1 && starts_with(pic + i, remaining, "$$")) {
      f.dollar = true;
      f.int_places = 1;
      i += 2;
      scan_state = 2;
      continue;
    } else if (scan_state == 0 && c == '+') {
      f.leading_plus = true;
      scan_state = 1;
    } else {
      break;
    }
    ++i;
  }
  if (scan_state < 2 || (f.int_places == 0 && f.frac_places == 0)) return -1;
  return i;
}

// Length of the string field at `p` ('&' is the whole string: -1), or 0 for none.
int32_t string_field_length(const uint8_t* pic, int32_t n, int32_t p) {
  if (pic[p] == '&') return -1;
  if (pic[p] == '!') return 1;
  if (pic[p] == '\\') {
    int32_t i = p + 1;
    while (i < n && pic[i] == ' ') ++i;
    if (i < n && pic[i] == '\\') return i - p + 1;
  }
  return 0;
}

int32_t decimal_length(int32_t magnitude) {
  int32_t length = 1;
  while (magnitude >= 10) {
    magnitude /= 10;
    ++length;
  }
  return length;
}

// Lays the number out once and appends it. Returns how many digits of `v` were
// printed, so the caller can round on the first unprinted one. May drop a leading zero
// digit from `v` (the value stays the same).
int32_t lay_out(const NumericField& f, UsingNumber& v, char exponent_letter, std::string& out) {
  int32_t int_places = f.int_places;
  int32_t frac_places = f.frac_places;
  bool point = f.point;
  int32_t exp_digits = f.exp_digits;
  const bool exponent_form = exp_digits != 0;
  const bool explicit_sign = f.leading_plus || f.trailing_plus || f.trailing_minus;
  bool sign_reserved = false;
  char sign_char = v.negative ? '-' : ' ';
  bool overflow = false;

  if (exponent_form) {
    if (!explicit_sign) {
      sign_reserved = true;
      if (--int_places < 0) {
        int_places = 0;
        if (--frac_places <= 0) {
          frac_places = 0;
          point = false;
          int_places = 1;
        }
      }
    }
  } else if (v.negative && !explicit_sign) {
    sign_reserved = true;
    --int_places;
  }

  int32_t width = int_places;
  if (!exponent_form && f.comma) int_places -= int_places / 4;

  // A leading zero digit with no integer position to go to is dropped. Dropping it from
  // the front of the digits keeps the value; only the count of digits before the point
  // falls by one. For zero that turns "0" into a bare point and fraction digits.
  if (int_places == 0 && v.count > 0 && v.count + v.exponent == 1 && v.digits[0] == '0') {
    ++v.digits;
    --v.count;
  }
  const int32_t before_point = v.count + v.exponent;

  int32_t shown_exponent = 0;
  if (exponent_form) {
    if (sign_reserved && !v.negative && int_places <= 0) {
      ++int_places;
      sign_reserved = false;
      if (int_places == 1 && frac_places > 0) {
        int_places = 0;
        sign_reserved = true;
        sign_char = '0';
      }
    }
    if (int_places == 0 && frac_places == 0) {
      int_places = 1;
      overflow = true;
    }
    shown_exponent = before_point - int_places;
    const int32_t needed = decimal_length(shown_exponent < 0 ? -shown_exponent : shown_exponent);
    if (needed > exp_digits) {
      overflow = true;
      exp_digits = needed;
    }
  } else {
    if (int_places < before_point) {
      int_places = before_point;
      overflow = true;
      if (f.comma) width = int_places + (int_places - 1) / 3;
    }
    if (!f.comma) width = int_places;
  }

  int32_t used = 0;
  auto next_digit = [&]() -> char {
    const char d = used < v.count ? v.digits[used] : '0';
    ++used;
    return d;
  };

  if (overflow) out += '%';
  if (f.leading_plus) out += v.negative ? '-' : '+';
  if (exponent_form) {
    if (f.dollar) out += '$';
    if (sign_reserved) out += sign_char;
    for (int32_t i = 0; i < int_places; ++i) out += next_digit();
    if (point) out += '.';
    for (int32_t i = 0; i < frac_places; ++i) out += next_digit();
    out += exponent_letter;
    out += shown_exponent < 0 ? '-' : '+';
    const int32_t magnitude = shown_exponent < 0 ? -shown_exponent : shown_exponent;
    out.append(static_cast<size_t>(exp_digits - decimal_length(magnitude)), '0');
    out += std::to_string(magnitude);
  } else {
    int32_t int_chars = std::max(before_point, 0);
    if (f.comma && int_chars > 0) int_chars += (int_chars - 1) / 3;
    int32_t fill = width - int_chars;
    const bool zero_before_point = int_chars == 0 && fill > 0;
    if (zero_before_point) --fill;
    if (fill > 0) out.append(static_cast<size_t>(fill), f.star_fill ? '*' : ' ');
    if (sign_reserved) out += '-';
    if (f.dollar) out += '$';
    if (zero_before_point) out += '0';
    for (int32_t left = int_chars; left > 0; --left) {
      out += f.comma && left % 4 == 0 ? ',' : next_digit();
    }
    if (point) out += '.';
    const int32_t zeros = before_point < 0 ? std::min(-before_point, frac_places) : 0;
    out.append(static_cast<size_t>(zeros), '0');
    for (int32_t i = zeros; i < frac_places; ++i) out += next_digit();
  }
  if (f.trailing_plus) out += v.negative ? '-' : '+';
  if (f.trailing_minus) out += v.negative ? '-' : ' ';
  return used;
}

// Lays the number out, and once more with rounded digits when the first digit left
// unprinted is 5 or more: rounding half up on the exact decimal digits.
void place_number(const NumericField& f, const UsingNumber& number, char exponent_letter,
                  std::string& out) {
  const size_t mark = out.size();
  UsingNumber v = number;
  const int32_t printed = lay_out(f, v, exponent_letter, out);
  if (printed >= v.count || v.digits[printed] < '5') return;

  // Keep the printed digits, with one more place in front for a carry out of the first.
  std::vector<char>& r = state().rounded;
  r.resize(static_cast<size_t>(printed) + 1);
  std::memcpy(r.data() + 1, v.digits, static_cast<size_t>(printed));
  int32_t i = printed;
  while (i >= 1 && r[i] == '9') r[i--] = '0';
  UsingNumber rounded = v;
  rounded.exponent = v.exponent + (v.count - printed);
  if (i >= 1) {
    ++r[i];
    rounded.digits = r.data() + 1;
    rounded.count = printed;
  } else {
    r[0] = '1';
    rounded.digits = r.data();
    rounded.count = printed + 1;
  }
  out.resize(mark);
  lay_out(f, rounded, exponent_letter, out);
}

void append_to(RtString* output, const std::string& text) {
  if (text.empty()) return;
  string_assign(output, string_concat(output, string_from_literal(text.data(),
                                                                  static_cast<int32_t>(text.size()))));
}

void place_string(int32_t field_length, const RtString& value, std::string& out) {
  const auto* bytes = reinterpret_cast<const char*>(value.data);
  if (field_length < 0) {
    out.append(bytes, static_cast<size_t>(value.len));
    return;
  }
  const int32_t taken = std::min(field_length, value.len);
  out.append(bytes, static_cast<size_t>(taken));
  out.append(static_cast<size_t>(field_length - taken), ' ');
}

}  // namespace

int32_t using_format(RtString* picture, int32_t start, RtString* output,
                     const UsingNumber* number, char exponent_letter, const RtString* text) {
  if (error_is_pending()) return 0;
  const uint8_t* pic = picture->data;
  const int32_t n = picture->len;
  if (start < 0 || (start >= n && start != 0)) {
    raise_error(5);
    return 0;
  }

  std::string& out = state().text;
  out.clear();
  bool placed = false;
  // Reaching the end twice without a field means the picture has none from here; a
  // start position that is not a field's start must not send the scan round forever.
  bool wrapped = false;
  int32_t next = 0;
  int32_t p = start;
  for (;;) {
    if (p >= n) {
      if (placed) break;
      if (start == 0 || wrapped) {
        raise_error(5);
        break;
      }
      wrapped = true;
      p = 0;
      continue;
    }
    NumericField f;
    const int32_t numeric_end = scan_numeric_field(pic, n, p, f);
    const int32_t string_length = numeric_end < 0 ? string_field_length(pic, n, p) : 0;
    if (numeric_end >= 0 || string_length != 0) {
      if (placed) {
        next = p;
        break;
      }
      if ((numeric_end >= 0) != (number != nullptr)) {
        raise_error(13);
        break;
      }
      if (number) {
        place_number(f, *number, exponent_letter, out);
        p = numeric_end;
      } else {
        place_string(string_length, *text, out);
        p += string_length < 0 ? 1 : string_length;
      }
      placed = true;
      continue;
    }
    // A literal; an underscore makes the character after it literal.
    if (pic[p] == '_' && p + 1 < n) ++p;
    out += static_cast<char>(pic[p]);
    ++p;
  }
  append_to(output, out);
  return next;
}

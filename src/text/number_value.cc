#include "text/number_value.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/ascii.h"
#include "base/run_error.h"

namespace glem2 {
namespace {

constexpr std::size_t kWindow = 255;
constexpr int kSignificantDigits = 18;
constexpr int kLowestPower = -346;
constexpr int kHighestPower = 314;
// Far beyond any power that can matter, so that an exponent of any length
// is read without overflow.
constexpr long kExponentCap = 100000;

// Powers of ten for the octal digits of a scale, each rounded once to
// extended precision, and their reciprocals; each is made when first needed.
long double table_power(int place, unsigned digit, bool down) {
  static long double made[2][3][8];
  static bool known[2][3][8];
  long double& power = made[down][place][digit];
  if (!known[down][place][digit]) {
    const int steps[3] = {1, 8, 64};
    std::string text =
        (down ? "1e-" : "1e") + std::to_string(steps[place] * static_cast<int>(digit));
    power = std::strtold(text.c_str(), nullptr);
    known[down][place][digit] = true;
  }
  return power;
}

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Reads the window one character at a time; past its end reads as '\0'.
class Cursor {
 public:
  explicit Cursor(std::string_view window) : text_(window) {}
  char peek() const { return at_ < text_.size() ? ascii_upper(text_[at_]) : '\0'; }
  char peek_after() const { return at_ + 1 < text_.size() ? ascii_upper(text_[at_ + 1]) : '\0'; }
  void next() { ++at_; }
  void skip_blanks() {
    while (at_ < text_.size() && is_blank(text_[at_])) ++at_;
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

struct Decimal {
  bool negative = false;
  bool any_digit = false;
  bool has_point = false;
  bool has_exponent = false;
  std::uint64_t mantissa = 0;  // the first 18 significant digits
  int significant = 0;         // all significant digits
  long scale = 0;              // power of ten of the last digit taken
  long exponent = 0;
};

void read_mantissa(Cursor& in, Decimal& d) {
  for (;; in.next()) {
    in.skip_blanks();
    char c = in.peek();
    if (c == '.') {
      if (d.has_point) return;
      d.has_point = true;
      continue;
    }
    if (!is_digit(c)) return;
    d.any_digit = true;
    if (c == '0' && d.significant == 0) {
      if (d.has_point) --d.scale;
      continue;
    }
    if (d.significant < kSignificantDigits) {
      d.mantissa = d.mantissa * 10 + static_cast<std::uint64_t>(c - '0');
    }
    ++d.significant;
    if (d.has_point) --d.scale;
  }
}

void read_exponent(Cursor& in, Decimal& d) {
  in.skip_blanks();
  if (in.peek() != 'D' && in.peek() != 'E') return;
  d.has_exponent = true;
  in.next();
  in.skip_blanks();
  bool negative = false;
  if (in.peek() == '+' || in.peek() == '-') {
    negative = in.peek() == '-';
    in.next();
  }
  for (in.skip_blanks(); is_digit(in.peek()); in.next(), in.skip_blanks()) {
    if (d.exponent < kExponentCap) d.exponent = d.exponent * 10 + (in.peek() - '0');
  }
  if (negative) d.exponent = -d.exponent;
}

long double scaled(std::uint64_t mantissa, long power) {
  long double value = static_cast<long double>(mantissa);
  bool down = power < 0;
  unsigned long left = static_cast<unsigned long>(down ? -power : power);
  for (int place = 0; place < 3 && left != 0; ++place, left >>= 3) {
    unsigned digit = left & 7;
    if (digit != 0) value *= table_power(place, digit, down);
  }
  return value;
}

double decimal_value(const Decimal& d) {
  if (d.significant == 0) return 0.0;
  std::uint64_t mantissa = d.mantissa;
  for (int k = std::min(d.significant, kSignificantDigits); k < kSignificantDigits; ++k) {
    mantissa *= 10;
  }
  long power = d.scale + d.significant - kSignificantDigits + d.exponent;
  power = std::clamp(power, static_cast<long>(kLowestPower), static_cast<long>(kHighestPower));
  long double magnitude = scaled(mantissa, power);
  if (magnitude >= static_cast<long double>(DBL_MAX)) throw RunError(err::kOverflow);
  double value = static_cast<double>(magnitude);
  return d.negative ? -value : value;
}

// The checks of the integer type marks; the value is the number as read.
void check_type_mark(char mark, bool whole, long double value) {
  if (mark == '%' && !(whole && value >= -32768.0L && value <= 32767.0L)) {
    throw RunError(err::kTypeMismatch);
  }
  if (mark == '&' && !(whole && value >= -2147483648.0L && value <= 2147483647.0L)) {
    throw RunError(err::kTypeMismatch);
  }
}

bool is_type_mark(char c) {
  return c == '#' || c == '!' || c == '%' || c == '&';
}

double read_decimal(Cursor& in) {
  Decimal d;
  in.skip_blanks();
  if (in.peek() == '+' || in.peek() == '-') {
    d.negative = in.peek() == '-';
    in.next();
  }
  read_mantissa(in, d);
  read_exponent(in, d);
  double value = decimal_value(d);
  in.skip_blanks();
  char mark = in.peek();
  // An & that begins a radix prefix is not a mark: a radix number counts
  // only at the very start, so -&H10 reads as 0.
  bool prefix = mark == '&' && (in.peek_after() == 'H' || in.peek_after() == 'O');
  if (is_type_mark(mark) && !prefix) {
    check_type_mark(mark, d.any_digit && !d.has_point && !d.has_exponent, value);
  }
  return value;
}

double read_radix(std::string_view rest) {
  int base = 8;
  if (!rest.empty() && (ascii_upper(rest[0]) == 'H' || ascii_upper(rest[0]) == 'O')) {
    base = ascii_upper(rest[0]) == 'H' ? 16 : 8;
    rest.remove_prefix(1);
  }
  Cursor in(rest.substr(0, kWindow));
  bool negative = false;
  if (in.peek() == '+' || in.peek() == '-') {
    negative = in.peek() == '-';
    in.next();
  }
  std::uint64_t digits = 0;
  bool any_digit = false;
  for (;; in.next()) {
    char c = in.peek();
    int digit = is_digit(c) ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : 99;
    if (digit >= base) break;
    digits = digits * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
    // Digits beyond 32 bits leave no meaningful value.
    if (digits > 0xFFFFFFFFull) throw RunError(err::kOverflow);
    any_digit = true;
  }
  auto bits = static_cast<std::uint32_t>(negative ? (0x100000000ull - digits) : digits);
  char mark = in.peek();
  if (mark == '&') {
    long double read =
        negative ? -static_cast<long double>(digits) : static_cast<long double>(digits);
    check_type_mark('&', any_digit, read);
    return static_cast<std::int32_t>(bits);
  }
  double value = (bits >> 16) == 0 ? static_cast<std::int16_t>(bits & 0xFFFF)
                                   : static_cast<double>(static_cast<std::int32_t>(bits));
  if (mark == '%') check_type_mark('%', any_digit, value);
  return value;
}

}  // namespace

double number_value(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() &&
         (text[start] == ' ' || text[start] == '\t' || text[start] == '\n')) {
    ++start;
  }
  text.remove_prefix(start);
  if (!text.empty() && text[0] == '&') return read_radix(text.substr(1));
  Cursor in(text.substr(0, kWindow));
  return read_decimal(in);
}

float to_single(double value) {
  float single = static_cast<float>(value);
  if (std::isinf(single)) throw RunError(err::kOverflow);
  return single;
}

namespace {

// Half to even, in the host's rounding, without the maths library (whose
// loading a short run would pay for): past 2^52 a double has no fraction,
// so adding 2^52 and taking it away again leaves the nearest integer.
double nearest_integer(double value) {
  if (!(std::fabs(value) < 0x1p52)) return value;
  double shift = std::copysign(0x1p52, value);
  return (value + shift) - shift;
}

}  // namespace

int round_to_integer(double value) {
  double rounded = nearest_integer(value);
  if (!(rounded >= -32768.0 && rounded <= 32767.0)) throw RunError(err::kOverflow);
  return static_cast<int>(rounded);
}

bool over_length(std::size_t length, float margin) {
  long double sum = static_cast<long double>(length) + static_cast<long double>(margin);
  return sum > 80.0L;
}

// The rounded sum never falls as the length grows, so the lengths that are
// over lie above one bound, which halving the range finds. No line is as
// long as the range's end.
std::size_t first_over_length(float margin) {
  constexpr std::size_t kPastEveryLine = 65536;
  std::size_t low = 0;
  std::size_t high = kPastEveryLine;
  while (low < high) {
    std::size_t middle = low + (high - low) / 2;
    if (over_length(middle, margin)) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  return low;
}

}  // namespace glem2

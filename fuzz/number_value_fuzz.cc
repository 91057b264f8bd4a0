// Number reading over arbitrary texts: only errors 6 and 13, a finite
// value, and for plain decimal texts the value of strtod to one unit in the
// last place.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/run_error.h"
#include "text/number_value.h"

namespace {

// Digits with at most one point, an optional sign and exponent, nothing
// else: the texts strtod reads the same way.
bool plain_decimal(const std::string& text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  bool digits = false, point = false;
  for (; i < text.size(); ++i) {
    if (text[i] >= '0' && text[i] <= '9') {
      digits = true;
    } else if (text[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!digits) return false;
  if (i < text.size() && text[i] == 'E') {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t exponent_digits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) ++exponent_digits;
    if (exponent_digits == 0 || exponent_digits > 4) return false;
  }
  return i == text.size() && text.size() <= 255;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  double value = 0;
  try {
    value = glem2::number_value(text);
  } catch (const glem2::RunError& e) {
    if (e.number() != 6 && e.number() != 13) std::abort();
    return 0;
  }
  if (!std::isfinite(value)) std::abort();
  if (plain_decimal(text)) {
    double want = std::strtod(text.c_str(), nullptr);
    if (std::fabs(want) < 2.2250738585072014E-308 || !std::isfinite(want)) return 0;
    std::int64_t a, b;
    std::memcpy(&a, &value, sizeof a);
    std::memcpy(&b, &want, sizeof b);
    if (std::llabs(a - b) > 1) std::abort();
  }
  return 0;
}

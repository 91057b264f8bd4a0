#pragma once

#include <cstddef>
#include <string_view>

namespace glem2 {

// The number a text holds, read as the margin word is: 0 for a text that
// holds none. Raises 6 (Overflow) and 13 (Type mismatch).
double number_value(std::string_view text);

// The value rounded to single precision, to nearest with ties to even;
// raises 6 beyond the single range.
float to_single(double value);

// The nearest whole number, ties to even; raises 6 outside -32768..32767.
int round_to_integer(double value);

// Whether a clean line of this length with this margin is over the 80
// columns; the sum is formed in extended precision.
bool over_length(std::size_t length, float margin);
// The shortest length that over_length holds for with this margin, so that
// a run looks it up once; 65536, longer than any line, when none is.
std::size_t first_over_length(float margin);

}  // namespace glem2

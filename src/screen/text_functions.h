#pragma once

#include <string>

namespace glem2 {

// count copies of the character whose code is the low 8 bits of code.
std::string repeat_char(int count, int code);
// The one-character text of code, 0 to 255.
std::string char_text(int code);
std::string spaces(int count);

}  // namespace glem2

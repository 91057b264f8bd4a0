#pragma once

#include <string_view>

namespace glem2 {

// The message of an error number; numbers without one of their own give
// "Unprintable error".
std::string_view message_text(int number);

}  // namespace glem2

#pragma once

#include <string_view>

namespace glem2 {

// The raw line without the spaces at its start and end. Only the space
// goes; tabs and every other byte stay.
std::string_view strip_leading_spaces(std::string_view raw);
std::string_view strip_trailing_spaces(std::string_view line);

}  // namespace glem2

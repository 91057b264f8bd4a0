#include "base/byte_copy.h"

#include <gtest/gtest.h>

#include <string>

namespace glem2 {
namespace {

// Every size around the edges of the short ways, at every offset within a
// word, copies exactly its bytes and touches nothing beside them.
TEST(ByteCopy, EverySizeCopiesItsBytesAndNoOthers) {
  std::string from;
  for (int i = 0; i < 300; ++i) from += static_cast<char>('A' + i % 53);
  for (std::size_t size = 0; size <= 140; ++size) {
    for (std::size_t offset = 0; offset < 8; ++offset) {
      std::string to(200, '.');
      copy_bytes(to.data() + offset + 8, from.data() + offset, size);
      std::string expected(200, '.');
      expected.replace(offset + 8, size, from.substr(offset, size));
      ASSERT_EQ(to, expected) << "size " << size << " offset " << offset;
      std::string spaces(200, '.');
      fill_spaces(spaces.data() + offset + 8, size);
      std::string blank(200, '.');
      blank.replace(offset + 8, size, std::string(size, ' '));
      ASSERT_EQ(spaces, blank) << "size " << size << " offset " << offset;
    }
  }
}

}  // namespace
}  // namespace glem2

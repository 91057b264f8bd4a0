#include "host/byte_sink.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "support/string_sink.h"

namespace glem2::host {
namespace {

TEST(StringSink, KeepsWhatIsWrittenAndTakesEmptyTextsWithoutAWindow) {
  StringSink sink;
  sink.write(std::string_view());
  sink.write("");
  sink.write("ab");
  sink.put('c');
  sink.write(std::string_view());
  EXPECT_EQ(sink.bytes(), "abc");
}

TEST(FdSink, SendsItsBytesInOrderAtEachFlushAndWhenFull) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  {
    FdSink sink(fds[1], 4);
    sink.write(std::string_view());
    sink.write("ab");
    sink.write("cdef");  // more than the room left: what is held goes first
    sink.put('g');
    sink.flush();
    sink.write("h");
  }
  ::close(fds[1]);
  char bytes[16];
  std::string got;
  ssize_t n;
  while ((n = ::read(fds[0], bytes, sizeof bytes)) > 0) got.append(bytes, static_cast<size_t>(n));
  ::close(fds[0]);
  EXPECT_EQ(got, "abcdefgh");
}

}  // namespace
}  // namespace glem2::host

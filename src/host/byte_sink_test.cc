#include "host/byte_sink.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <thread>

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

// A standard output that a parent left not blocking refuses bytes with
// EAGAIN while its reader is behind: the sink waits for room instead of
// losing the rest.
TEST(FdSink, WaitsForAHandleThatDoesNotBlockInsteadOfLosingBytes) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ASSERT_EQ(::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK), 0);
  int pipe_size = ::fcntl(fds[0], F_GETPIPE_SZ);
  std::string got;
  // The reader starts only once the pipe is full, so the sink has met a
  // refusal by then.
  std::thread reader([&] {
    int held = 0;
    while (::ioctl(fds[0], FIONREAD, &held) == 0 && held < pipe_size) std::this_thread::yield();
    char bytes[4096];
    ssize_t n;
    while ((n = ::read(fds[0], bytes, sizeof bytes)) > 0) got.append(bytes, static_cast<size_t>(n));
  });
  std::string text(static_cast<std::size_t>(pipe_size) * 3 + 17, 'x');
  for (std::size_t i = 0; i < text.size(); i += 97) text[i] = static_cast<char>('a' + i % 26);
  int error = -1;
  {
    FdSink sink(fds[1], 1024);
    sink.write(text);
    sink.flush();
    error = sink.first_error();
  }
  ::close(fds[1]);
  reader.join();
  ::close(fds[0]);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(got, text);
}

}  // namespace
}  // namespace glem2::host

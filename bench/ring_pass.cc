// Copies a file through glem2's own threads and rings, and through nothing
// else: the thread that reads an ordinary file ahead, the run's side that
// takes its 512-byte blocks up to 32 at a time and hands each one over, and
// the thread that writes the blocks behind. No line is looked at, noted,
// shown or margined, so the time is what the hand-offs of the bytes cost
// before any work on the lines: the floor of glem2's way of working.
//
//   ring_pass INPUT OUTPUT
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/block_ring.h"
#include "host/read_ahead.h"
#include "host/write_behind.h"

namespace {

using glem2::host::Cause;
using glem2::host::Transfer;

Transfer read_some(int fd, char* bytes, std::size_t size) {
  for (;;) {
    ssize_t n = ::read(fd, bytes, size);
    if (n >= 0) return {static_cast<std::size_t>(n), Cause::kNone};
    if (errno != EINTR) return {0, Cause::kOther, errno};
  }
}

Transfer write_all(int fd, const char* bytes, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return {done, Cause::kOther, n < 0 ? errno : 0};
    done += static_cast<std::size_t>(n);
  }
  return {done, Cause::kNone};
}

// The blocks as the run takes them: lent where the reading thread put
// them, each handed over to the writing thread.
bool pass(int in, int out) {
  namespace host = glem2::host;
  constexpr std::size_t kBlock = 512;
  host::ReadAhead ahead([in](char* bytes, std::size_t size) { return read_some(in, bytes, size); },
                        kBlock, host::BlockRing::kManySlots);
  host::WriteBehind behind(
      kBlock, [out](const char* bytes, std::size_t size) { return write_all(out, bytes, size); },
      host::BlockRing::kManySlots);
  char block[kBlock];
  for (;;) {
    host::FileSystem::Lent lent;
    Transfer got = ahead.lend(block, 32, lent);
    if (got.cause != Cause::kNone) {
      std::fprintf(stderr, "ring_pass: read: %s\n", std::strerror(got.host_error));
      return false;
    }
    if (got.count == 0) break;
    for (std::size_t at = 0; at < got.count; at += kBlock) {
      behind.hand_over(lent.bytes + at, std::min(kBlock, got.count - at));
    }
  }
  host::LateWrites written = behind.settle();
  if (written.failed) {
    int error = written.sent.host_error;
    std::fprintf(stderr, "ring_pass: write: %s\n", error != 0 ? std::strerror(error) : "short");
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: ring_pass INPUT OUTPUT\n");
    return 2;
  }
  int in = ::open(argv[1], O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    std::perror(argv[1]);
    return 1;
  }
  int out = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) {
    std::perror(argv[2]);
    return 1;
  }
  bool passed = pass(in, out);
  if (::close(out) != 0) passed = false;
  ::close(in);
  return passed ? 0 : 1;
}

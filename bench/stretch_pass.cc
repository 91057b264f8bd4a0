// The floor of another way of working: the input cut into stretches of
// 64 KiB, each read, cleaned, margined and turned into the stream's bytes
// (glem2's own StretchCrew and StretchDigest) by whichever worker takes
// it, and the stretches written in their order by one thread, to the
// output and to standard output. No screen, no warning, no request, no
// failure rule, no 512-byte blocks: only the work on the lines and the
// writes, to see what a run whose cores each take a stretch could cost
// beside cat. The input must hold only lines the digest takes (CR LF
// lines of no code but tabs, none of more than 510 bytes).
//
//   stretch_pass INPUT OUTPUT SPACES [WORKERS]
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/stretch_crew.h"
#include "host/usable_cores.h"
#include "text/stretch_digest.h"

namespace {

constexpr std::size_t kStretch = 64 * 1024;
// Past the stretch's end, room for the line across it.
constexpr std::size_t kBeyond = 4096;
constexpr std::size_t kNoLimit = static_cast<std::size_t>(-1);

// A stretch's digest, kept in its slot until it is written.
struct Digested {
  glem2::StretchDigest digest;
  bool refused = false;  // a line in it is not for the digest
  std::uint64_t refused_at = 0;
};

[[noreturn]] void fail(const char* what) {
  std::perror(what);
  std::exit(1);
}

void write_all(int fd, const char* bytes, std::size_t size) {
  while (size != 0) {
    ssize_t n = ::write(fd, bytes, size);
    if (n <= 0) fail("stretch_pass: write");
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
}

glem2::host::Transfer read_at(int fd, char* to, std::size_t size, std::uint64_t at) {
  for (;;) {
    ssize_t n = ::pread(fd, to, size, static_cast<off_t>(at));
    if (n >= 0) return {static_cast<std::size_t>(n), glem2::host::Cause::kNone};
    if (errno != EINTR) return {0, glem2::host::Cause::kOther, errno};
  }
}

// The stretch's lines are those that start in it: it is read from the
// byte before it on, to see whether a line starts at its first byte.
void digest(Digested& slot, const char* bytes, std::size_t count, std::uint64_t at,
            std::size_t spaces) {
  const bool first_stretch = at == 0;
  const char* first = bytes;
  if (!first_stretch) {
    const void* lf = std::memchr(bytes, '\n', count);
    first = lf == nullptr ? bytes + count : static_cast<const char*>(lf) + 1;
  }
  const char* stop = bytes + std::min(count, (first_stretch ? 0 : 1) + kStretch);
  if (first >= stop) first = stop;
  slot.digest.digest(first, stop, bytes + count, spaces, kNoLimit);
  slot.refused = first + slot.digest.taken() < stop;
  slot.refused_at = at + static_cast<std::uint64_t>(first - bytes) + slot.digest.taken();
}

void commit(const glem2::StretchDigest& digest, int out, std::uint8_t& column, std::string& fixed) {
  write_all(out, digest.out().data(), digest.out().size());
  glem2::StretchDigest::Shown shown = digest.shown_from(column, fixed);
  write_all(1, fixed.data(), fixed.size());
  write_all(1, digest.stream().data() + shown.from, digest.stream().size() - shown.from);
  column = shown.column;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: stretch_pass INPUT OUTPUT SPACES [WORKERS]\n");
    return 2;
  }
  int in = ::open(argv[1], O_RDONLY);
  int out = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (in < 0 || out < 0) fail("stretch_pass");
  const std::size_t spaces = static_cast<std::size_t>(std::atoi(argv[3]));
  // Workers up to six, which keep the writing busy here; a core is left
  // to the writing and one to whatever else runs.
  int cores = glem2::host::usable_cores();
  std::size_t workers = argc > 4 ? static_cast<std::size_t>(std::atoi(argv[4]))
                                 : static_cast<std::size_t>(std::clamp(cores - 2, 1, 6));
  // Two stretches a worker: one digested while the other waits its turn.
  glem2::host::StretchCrew::Shape shape{0, kStretch, 1, kBeyond, 2 * workers};
  std::vector<Digested> slots(shape.slots);
  glem2::host::StretchCrew crew(
      [in](char* to, std::size_t size, std::uint64_t at) { return read_at(in, to, size, at); },
      [&](std::size_t slot, const char* bytes, std::size_t count, std::uint64_t at) {
        digest(slots[slot], bytes, count, at, spaces);
      },
      shape, workers);
  std::string fixed;
  std::uint8_t column = 1;
  glem2::host::StretchCrew::Stretch stretch;
  while (crew.next(stretch)) {
    if (stretch.read.cause != glem2::host::Cause::kNone) {
      errno = stretch.read.host_error;
      fail("stretch_pass: read");
    }
    Digested& slot = slots[stretch.slot];
    if (stretch.read.count != 0) {
      if (slot.refused) {
        std::fprintf(stderr, "stretch_pass: the line at byte %llu is not for the digest\n",
                     static_cast<unsigned long long>(slot.refused_at));
        return 1;
      }
      commit(slot.digest, out, column, fixed);
    }
    crew.give_back(stretch.slot);
  }
  return ::close(out) == 0 ? 0 : 1;
}

// The floor of another way of working: the input cut into stretches of
// 64 KiB, each read, cleaned, margined and turned into the stream's bytes
// (glem2's own StretchLines, on its crew and digest) by whichever worker
// takes it, and the stretches written in their order by one thread, to
// the output and to standard output. No screen, no warning, no request, no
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
#include <optional>
#include <string>

#include "host/posix_file_system.h"
#include "host/usable_cores.h"
#include "text/stretch_lines.h"

namespace {

constexpr std::size_t kNoLimit = static_cast<std::size_t>(-1);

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
  glem2::host::PosixFileSystem fs;
  glem2::host::Opened in = fs.open_read(argv[1]);
  std::optional<std::uint64_t> size = in.handle < 0 ? std::nullopt : fs.file_size(in.handle);
  int out = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (in.handle < 0 || out < 0 || !size) fail("stretch_pass");
  const std::size_t spaces = static_cast<std::size_t>(std::atoi(argv[3]));
  // Workers up to six, which keep the writing busy here; a core is left
  // to the writing and one to whatever else runs.
  int cores = glem2::host::usable_cores();
  std::size_t workers = argc > 4 ? static_cast<std::size_t>(std::atoi(argv[4]))
                                 : static_cast<std::size_t>(std::clamp(cores - 2, 1, 6));
  std::string fixed;
  std::uint8_t column = 1;
  glem2::StretchLines lines(fs, in.handle, 0, spaces, kNoLimit, workers, true);
  while (const glem2::StretchDigest* digest = lines.next()) commit(*digest, out, column, fixed);
  if (lines.resume() != *size) {
    std::fprintf(stderr, "stretch_pass: the line at byte %llu is not for the digest\n",
                 static_cast<unsigned long long>(lines.resume()));
    return 1;
  }
  return ::close(out) == 0 ? 0 : 1;
}

// The floor of another way of working: the input cut into stretches of
// 64 KiB, each read, cleaned, margined and turned into the stream's bytes
// (glem2's own StretchDigest) by whichever worker takes it, and the
// stretches written in their order by one thread, to the output and to
// standard output. No screen, no warning, no request, no failure rule,
// no 512-byte blocks: only the work on the lines and the writes, to see
// what a run whose cores each take a stretch could cost beside cat. The input must hold only lines the digest takes (CR LF
// lines of no code but tabs, none of more than 510 bytes).
//
//   stretch_pass INPUT OUTPUT SPACES [WORKERS]
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "host/usable_cores.h"
#include "text/stretch_digest.h"

namespace {

constexpr std::size_t kStretch = 64 * 1024;
// Past the stretch's end, room for the line across it.
constexpr std::size_t kBeyond = 4096;
constexpr std::size_t kNoLimit = static_cast<std::size_t>(-1);

// A stretch read and digested, kept until its turn to be written.
struct Slot {
  std::vector<char> bytes = std::vector<char>(kStretch + kBeyond + 1);
  glem2::StretchDigest digest;
  std::atomic<std::uint64_t> ready{0};  // n + 1 once stretch n is digested here
};

struct Pass {
  int in = -1;
  int out = -1;
  std::size_t spaces = 0;
  std::uint64_t size = 0;
  std::uint64_t stretches = 0;
  std::atomic<std::uint64_t> next{0};
  std::vector<Slot> slots;
  std::atomic<std::uint64_t> written{0};  // the stretches written
  std::uint8_t column = 1;                // the stream's, after them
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

std::size_t read_at(int fd, char* to, std::size_t size, std::uint64_t at) {
  std::size_t got = 0;
  while (got < size) {
    ssize_t n = ::pread(fd, to + got, size - got, static_cast<off_t>(at + got));
    if (n < 0) fail("stretch_pass: read");
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

// The stretch's lines are those that start in it: it is read from the
// byte before it on, to see whether a line starts at its first byte.
void digest(Pass& pass, std::vector<char>& bytes, glem2::StretchDigest& digest, std::uint64_t n) {
  std::uint64_t begin = n * kStretch;
  std::uint64_t from = begin == 0 ? 0 : begin - 1;
  std::size_t got = read_at(pass.in, bytes.data(), bytes.size(), from);
  const char* data = bytes.data();
  const char* first = data;
  if (begin != 0) {
    const void* lf = std::memchr(data, '\n', got);
    first = lf == nullptr ? data + got : static_cast<const char*>(lf) + 1;
  }
  const char* stop = data + std::min<std::size_t>(got, begin + kStretch - from);
  if (first >= stop) first = stop;
  digest.digest(first, stop, data + got, pass.spaces, kNoLimit);
  if (first + digest.taken() < stop) {
    std::fprintf(stderr, "stretch_pass: a line at byte %llu is not for the digest\n",
                 static_cast<unsigned long long>(from + (first - data) + digest.taken()));
    std::exit(1);
  }
}

void commit(Pass& pass, const glem2::StretchDigest& digest, std::string& fixed) {
  write_all(pass.out, digest.out().data(), digest.out().size());
  glem2::StretchDigest::Shown shown = digest.shown_from(pass.column, fixed);
  write_all(1, fixed.data(), fixed.size());
  write_all(1, digest.stream().data() + shown.from, digest.stream().size() - shown.from);
  pass.column = shown.column;
}

template <class Done>
void wait_until(std::atomic<std::uint64_t>& value, Done done) {
  for (int spin = 0; spin < 20000 && !done(value.load()); ++spin) __builtin_ia32_pause();
  for (std::uint64_t seen = value.load(); !done(seen); seen = value.load()) value.wait(seen);
}

// The stretches go out in order from one thread, as each is ready.
void write_stretches(Pass& pass) {
  std::string fixed;
  for (std::uint64_t n = 0; n < pass.stretches; ++n) {
    Slot& slot = pass.slots[n % pass.slots.size()];
    wait_until(slot.ready, [&](std::uint64_t r) { return r == n + 1; });
    commit(pass, slot.digest, fixed);
    pass.written.store(n + 1);
    pass.written.notify_all();
  }
}

void work(Pass& pass) {
  for (;;) {
    std::uint64_t n = pass.next.fetch_add(1);
    if (n >= pass.stretches) return;
    // The slot is free once the stretch it held before is written.
    std::uint64_t slots = pass.slots.size();
    if (n >= slots) wait_until(pass.written, [&](std::uint64_t w) { return w > n - slots; });
    Slot& slot = pass.slots[n % slots];
    digest(pass, slot.bytes, slot.digest, n);
    slot.ready.store(n + 1);
    slot.ready.notify_one();
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: stretch_pass INPUT OUTPUT SPACES [WORKERS]\n");
    return 2;
  }
  static Pass pass;
  pass.in = ::open(argv[1], O_RDONLY);
  pass.out = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0666);
  struct stat st {};
  if (pass.in < 0 || pass.out < 0 || ::fstat(pass.in, &st) != 0) fail("stretch_pass");
  pass.size = static_cast<std::uint64_t>(st.st_size);
  pass.spaces = static_cast<std::size_t>(std::atoi(argv[3]));
  pass.stretches = (pass.size + kStretch - 1) / kStretch;
  // Beside the writing thread, workers up to six, which keep the writing
  // busy here; a core is left to whatever else runs.
  int cores = glem2::host::usable_cores();
  std::size_t workers = argc > 4 ? static_cast<std::size_t>(std::atoi(argv[4]))
                                 : static_cast<std::size_t>(std::clamp(cores - 2, 1, 6));
  // Two stretches a worker: one digested while the other waits its turn.
  pass.slots = std::vector<Slot>(2 * workers);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < workers; ++i) threads.emplace_back([] { work(pass); });
  write_stretches(pass);
  for (std::thread& t : threads) t.join();
  return ::close(pass.out) == 0 ? 0 : 1;
}

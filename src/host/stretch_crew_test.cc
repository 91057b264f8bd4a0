#include "host/stretch_crew.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <deque>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace glem2::host {
namespace {

// A file in memory, read as pread reads one: up to its end, and, past a
// failing byte, a failure once the read comes to it.
struct MemoryFile {
  std::string bytes;
  std::uint64_t fails_at = UINT64_MAX;
  unsigned pace = 0;

  StretchCrew::Reader reader() {
    return [this](char* to, std::size_t size, std::uint64_t at) {
      if ((at / 7 + pace) % 5 == 0) std::this_thread::yield();
      if (at >= fails_at) return Transfer{0, Cause::kOther, EIO};
      std::uint64_t end = std::min<std::uint64_t>({at + size, bytes.size(), fails_at});
      if (at >= end) return Transfer{};
      std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                bytes.begin() + static_cast<std::ptrdiff_t>(end), to);
      return Transfer{static_cast<std::size_t>(end - at), Cause::kNone};
    };
  }
};

// What the work saw of each slot's last stretch, for the taker to check.
struct SeenBySlot {
  std::vector<std::uint64_t> at;
  std::vector<std::string> bytes;
  explicit SeenBySlot(std::size_t slots) : at(slots), bytes(slots) {}

  StretchCrew::Work work() {
    return [this](std::size_t slot, const char* from, std::size_t count, std::uint64_t where) {
      at[slot] = where;
      bytes[slot].assign(from, count);
    };
  }
};

// Takes every stretch, holding a random few at a time and giving them
// back in a random order (each before the stretch that comes a ring of
// slots after it is asked for), and checks each against the file: its place, its
// bytes, what its work saw, and the read that ends them.
void take_and_check(StretchCrew& crew, const MemoryFile& file, const StretchCrew::Shape& shape,
                    const SeenBySlot& seen, std::mt19937& random) {
  struct Held {
    std::uint64_t n;
    std::size_t slot;
  };
  std::deque<Held> held;
  std::uint64_t n = 0;
  StretchCrew::Stretch stretch;
  bool failed = false;
  while (crew.next(stretch)) {
    ASSERT_FALSE(failed) << "a stretch after the failed read";
    const std::uint64_t begin = shape.from + n * shape.stretch;
    const std::uint64_t at = begin - std::min<std::uint64_t>(shape.lead, begin - shape.from);
    ASSERT_EQ(stretch.begin, begin);
    ASSERT_EQ(stretch.at, at);
    const std::uint64_t want = begin - at + shape.stretch + shape.beyond;
    const std::uint64_t end =
        std::min<std::uint64_t>({at + want, file.bytes.size(), std::max(at, file.fails_at)});
    ASSERT_EQ(stretch.read.count, end > at ? end - at : 0) << "stretch " << n;
    std::string expected = file.bytes.substr(at, stretch.read.count);
    ASSERT_EQ(std::string(stretch.bytes, stretch.read.count), expected);
    if (stretch.read.count != 0) {
      ASSERT_EQ(seen.at[stretch.slot], at);
      ASSERT_EQ(seen.bytes[stretch.slot], expected);
    }
    failed = stretch.read.cause != Cause::kNone;
    if (failed) {
      EXPECT_LT(file.fails_at, at + want);
      EXPECT_EQ(stretch.read.host_error, EIO);
    } else {
      ASSERT_LE(at + want, file.fails_at) << "the failing byte was in the read";
    }
    held.push_back({n, stretch.slot});
    while (!held.empty() && random() % 3 == 0) {
      std::size_t pick = random() % held.size();
      crew.give_back(held[pick].slot);
      held.erase(held.begin() + static_cast<std::ptrdiff_t>(pick));
    }
    for (auto it = held.begin(); it != held.end();) {
      if (it->n + shape.slots <= n + 1) {
        crew.give_back(it->slot);
        it = held.erase(it);
      } else {
        ++it;
      }
    }
    ++n;
  }
  const std::uint64_t stop = std::min<std::uint64_t>(file.bytes.size(), file.fails_at);
  const bool fails = file.fails_at < file.bytes.size();
  if (!fails) {
    EXPECT_EQ(n, (stop - shape.from) / shape.stretch + 1);
  }
  EXPECT_EQ(failed, fails && n != 0);
}

// Whatever the workers' number, the slots and the pace of the reads, the
// stretches come in the file's order, each worked on once by its reader,
// up to the one whose read comes short or fails, and none after it.
TEST(StretchCrewTest, StressStretchesComeInOrderUpToTheLastRead) {
  std::mt19937 random(29);
  for (int round = 0; round < 300; ++round) {
    MemoryFile file;
    file.bytes.resize(random() % 5000);
    for (char& c : file.bytes) c = static_cast<char>('a' + random() % 26);
    file.pace = static_cast<unsigned>(random());
    if (round % 4 == 3 && !file.bytes.empty()) file.fails_at = random() % file.bytes.size();
    StretchCrew::Shape shape;
    shape.from = file.bytes.empty() ? 0 : random() % std::min<std::size_t>(file.bytes.size(), 50);
    shape.stretch = 1 + random() % 300;
    shape.lead = random() % 3;
    shape.beyond = random() % 40;
    shape.slots = 1 + random() % 4;
    std::size_t workers = random() % 7;
    SeenBySlot seen(shape.slots);
    StretchCrew crew(file.reader(), seen.work(), shape, workers);
    ASSERT_EQ(crew.workers(), workers);
    SCOPED_TRACE(round);
    take_and_check(crew, file, shape, seen, random);
    if (HasFatalFailure()) return;
  }
}

// A crew goes while its workers wait for slots the taker still holds, or
// read ahead of it.
TEST(StretchCrewTest, GoesBeforeEveryStretchIsTaken) {
  MemoryFile file;
  file.bytes.assign(100000, 'x');
  for (std::size_t taken : {0, 1, 3}) {
    SeenBySlot seen(4);
    StretchCrew crew(file.reader(), seen.work(), {0, 100, 1, 10, 4}, 3);
    StretchCrew::Stretch stretch;
    for (std::size_t i = 0; i < taken; ++i) ASSERT_TRUE(crew.next(stretch));
  }
}

}  // namespace
}  // namespace glem2::host

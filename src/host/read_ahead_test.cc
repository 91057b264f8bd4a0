#include "host/read_ahead.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace glem2::host {
namespace {

class ReadAheadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/read_ahead_XXXXXX";
    int fd = ::mkstemp(name);
    ASSERT_GE(fd, 0);
    ::close(fd);
    path_ = name;
  }
  void TearDown() override { ::unlink(path_.c_str()); }

  void write_file(const std::string& bytes, bool append = false) {
    std::ofstream(path_, append ? std::ios::app | std::ios::binary : std::ios::binary) << bytes;
  }
  int open_file() { return ::open(path_.c_str(), O_RDONLY); }

  std::string path_;
};

// The reads of a file descriptor, with the errno of a failed one.
ReadAhead::Reader reads_of(int fd) {
  return [fd](char* bytes, std::size_t size) -> ReadAhead::Block {
    for (;;) {
      ssize_t n = ::read(fd, bytes, size);
      if (n >= 0) return {static_cast<std::size_t>(n), Cause::kNone};
      if (errno != EINTR) return {0, Cause::kOther, errno};
    }
  };
}

std::string pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i * 7 % 26);
  return bytes;
}

TEST_F(ReadAheadTest, GivesTheBlocksOfTheFileInOrderThenTheEnd) {
  // More blocks than the ring holds, and a short one at the end.
  std::string bytes = pattern(512 * 300 + 77);
  write_file(bytes);
  int fd = open_file();
  std::string read;
  std::vector<std::size_t> counts;
  {
    ReadAhead ahead(reads_of(fd), 512);
    char block[512];
    for (;;) {
      ReadAhead::Block got = ahead.next(block);
      ASSERT_EQ(got.cause, Cause::kNone);
      counts.push_back(got.count);
      if (got.count == 0) break;
      read.append(block, got.count);
    }
    // Once the end has come, a read goes to the file again and finds what
    // has been added since.
    write_file("more", true);
    ReadAhead::Block got = ahead.next(block);
    EXPECT_EQ(std::string(block, got.count), "more");
  }
  ::close(fd);
  EXPECT_EQ(read, bytes);
  ASSERT_EQ(counts.size(), 302u);
  EXPECT_EQ(counts[0], 512u);
  EXPECT_EQ(counts[299], 512u);
  EXPECT_EQ(counts[300], 77u);
  EXPECT_EQ(counts[301], 0u);
}

TEST_F(ReadAheadTest, AFailedReadComesInItsPlace) {
  int fd = ::open("/tmp", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  ReadAhead ahead(reads_of(fd), 512);
  char block[512];
  EXPECT_EQ(ahead.next(block).host_error, EISDIR);
  EXPECT_EQ(ahead.next(block).host_error, EISDIR) << "and again, straight from the file";
  ::close(fd);
}

TEST_F(ReadAheadTest, StopsAtOnceWhenTheRunNoLongerReads) {
  write_file(pattern(512 * 1000));
  int fd = open_file();
  for (int taken : {0, 1, 200}) {
    ::lseek(fd, 0, SEEK_SET);
    ReadAhead ahead(reads_of(fd), 512);
    char block[512];
    for (int i = 0; i < taken; ++i) ASSERT_EQ(ahead.next(block).count, 512u);
  }
  ::close(fd);
}

// A sum of a block's bytes, that a note of another block would not match.
std::uint64_t sum_of(const char* bytes, std::size_t size) {
  std::uint64_t sum = 1469598103934665603u;
  for (std::size_t i = 0; i < size; ++i)
    sum = (sum ^ static_cast<unsigned char>(bytes[i])) * 1099511628211u;
  return sum ^ size;
}

// Each block comes with the note made of it on the reading thread, whatever
// the sizes of the reads and the speeds of the two sides, with helpers or
// without, lent alone or with the blocks after it; a block noted with
// nothing comes with no note; the blocks lent stay as they were until the
// next ones are asked for; a failed read comes after every block read
// before it.
TEST(ReadAheadNotes, StressEachBlockComesWithItsOwnNote) {
  std::mt19937 random(11);
  for (int round = 0; round < 40; ++round) {
    std::string content(512 * (50 + random() % 400) + random() % 512, '\0');
    for (char& c : content) c = static_cast<char>(random());
    std::mt19937 reads(round);
    std::size_t at = 0;
    // Some rounds end in a failed read instead of the end of the file.
    const bool fails = round % 4 == 3;
    auto reader = [&](char* bytes, std::size_t size) -> ReadAhead::Block {
      if (fails && at == content.size()) return {0, Cause::kMediumError, EIO};
      std::size_t count = std::min({size, content.size() - at, 1 + reads() % (3 * size / 2)});
      std::memcpy(bytes, content.data() + at, count);
      at += count;
      if (reads() % 8 == 0) std::this_thread::yield();
      return {count, Cause::kNone};
    };
    auto noter = [](const char* bytes, std::size_t size, std::size_t, char* note) -> std::size_t {
      if (static_cast<unsigned char>(bytes[0]) % 5 == 0) return 0;
      std::uint64_t sum = sum_of(bytes, size);
      std::memcpy(note, &sum, sizeof sum);
      return sizeof sum;
    };
    // Every other round, helpers note the blocks of each read with the
    // reading thread.
    ReadAhead ahead(reader, 512, BlockRing::kFewSlots, noter, 64, round % 2 == 0 ? 0 : 2);
    std::string read;
    char block[512];
    for (;;) {
      FileSystem::Lent lent;
      const std::size_t most = 1 + random() % 40;
      ReadAhead::Block got = ahead.lend(block, most, lent);
      std::size_t size;
      if (got.cause != Cause::kNone || got.count == 0) {
        EXPECT_EQ(got.cause, fails ? Cause::kMediumError : Cause::kNone);
        EXPECT_EQ(got.count, 0u);
        EXPECT_EQ(lent.note_of(0, size), nullptr);
        break;
      }
      ASSERT_LE(lent.blocks, most);
      ASSERT_GT(got.count, (lent.blocks - 1) * 512);
      ASSERT_LE(got.count, lent.blocks * 512);
      std::uint64_t lent_sum = sum_of(lent.bytes, got.count);
      read.append(lent.bytes, got.count);
      for (std::size_t b = 0; b < lent.blocks; ++b) {
        const char* bytes = lent.bytes + b * 512;
        const char* note = lent.note_of(b, size);
        if (static_cast<unsigned char>(bytes[0]) % 5 == 0) {
          EXPECT_EQ(note, nullptr);
          continue;
        }
        ASSERT_EQ(size, sizeof(std::uint64_t));
        std::uint64_t sum;
        std::memcpy(&sum, note, sizeof sum);
        ASSERT_EQ(sum, sum_of(bytes, std::min<std::size_t>(512, got.count - b * 512)))
            << "round " << round << " at " << read.size();
      }
      // The reading thread goes on meanwhile; what is lent stays as it is.
      if (random() % 16 == 0) std::this_thread::yield();
      ASSERT_EQ(sum_of(lent.bytes, got.count), lent_sum) << "round " << round;
    }
    EXPECT_EQ(read, content);
  }
}

}  // namespace
}  // namespace glem2::host

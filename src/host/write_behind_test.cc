#include "host/write_behind.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace glem2::host {
namespace {

// Records what the thread writes, in the blocks it was handed: a call for
// many blocks is cut into them again. The block numbered fail_at (from 0)
// gives result: its call takes the blocks before it, and of it what result
// says.
struct Recorder {
  std::mutex mutex;
  std::vector<std::string> blocks;
  std::size_t fail_at = static_cast<std::size_t>(-1);
  WriteBehind::Result result;
  std::size_t block_size = 512;

  WriteBehind::Writer writer() {
    return [this](const char* bytes, std::size_t size) {
      std::lock_guard<std::mutex> lock(mutex);
      std::size_t done = 0;
      while (done < size) {
        std::size_t part = std::min(block_size, size - done);
        std::size_t number = blocks.size();
        blocks.emplace_back(bytes + done, part);
        if (number == fail_at)
          return WriteBehind::Result{done + result.count, result.cause, result.host_error};
        done += part;
      }
      return WriteBehind::Result{size, Cause::kNone};
    };
  }
};

std::string block_text(std::size_t n, std::size_t size) {
  return std::string(size, static_cast<char>('a' + n % 26));
}

TEST(WriteBehind, WritesTheBlocksInOrderAcrossMoreThanARing) {
  Recorder recorder;
  WriteBehind behind(512, recorder.writer());
  for (std::size_t n = 0; n < 1000; ++n) {
    std::string text = block_text(n, n % 7 == 0 ? 3 : 512);
    behind.hand_over(text.data(), text.size());
  }
  WriteBehind::Status status = behind.settle();
  EXPECT_FALSE(status.failed);
  EXPECT_EQ(status.written, 1000u);
  std::lock_guard<std::mutex> lock(recorder.mutex);
  ASSERT_EQ(recorder.blocks.size(), 1000u);
  for (std::size_t n = 0; n < 1000; ++n) {
    EXPECT_EQ(recorder.blocks[n], block_text(n, n % 7 == 0 ? 3 : 512)) << n;
  }
}

// A failed write and a short one both stop the writing at that block.
TEST(WriteBehind, TheFirstFailingBlockStopsTheWriting) {
  for (WriteBehind::Result result :
       {WriteBehind::Result{0, Cause::kMediumFull, 28}, WriteBehind::Result{100, Cause::kNone}}) {
    for (std::size_t fail_at : {0u, 5u, 130u, 299u}) {
      Recorder recorder;
      recorder.fail_at = fail_at;
      recorder.result = result;
      WriteBehind behind(512, recorder.writer());
      for (std::size_t n = 0; n < 300; ++n) {
        std::string text = block_text(n, 512);
        behind.hand_over(text.data(), text.size());
      }
      WriteBehind::Status status = behind.settle();
      ASSERT_TRUE(status.failed);
      EXPECT_EQ(status.failed_block, fail_at);
      EXPECT_EQ(status.written, fail_at);
      EXPECT_EQ(status.size, 512u);
      EXPECT_EQ(status.sent.count, result.count);
      EXPECT_EQ(status.sent.cause, result.cause);
      EXPECT_EQ(status.sent.host_error, result.host_error);
      // Later hand-overs are dropped, as the blocks after it.
      behind.hand_over("x", 1);
      EXPECT_TRUE(behind.status().failed);
      std::lock_guard<std::mutex> lock(recorder.mutex);
      EXPECT_EQ(recorder.blocks.size(), fail_at + 1);
    }
  }
}

// Full blocks handed over many at a time, in runs that wrap around the
// ring and outgrow it, are written and fail as when handed over one by
// one.
TEST(WriteBehind, BlocksHandedOverManyAtATimeGoAsOneByOne) {
  const std::size_t kNone = static_cast<std::size_t>(-1);
  for (std::size_t fail_at : {kNone, std::size_t{0}, std::size_t{5}, std::size_t{130},
                              std::size_t{299}, std::size_t{700}}) {
    Recorder recorder;
    recorder.fail_at = fail_at;
    recorder.result = WriteBehind::Result{0, Cause::kMediumFull, 28};
    WriteBehind behind(512, recorder.writer());
    std::string bytes;
    for (std::size_t n = 0; n < 1000; ++n) bytes += block_text(n, 512);
    std::size_t n = 0;
    for (std::size_t run : {1u, 37u, 128u, 200u, 3u, 600u, 31u}) {
      behind.hand_over_blocks(bytes.data() + n * 512, run);
      n += run;
    }
    ASSERT_EQ(n, 1000u);
    WriteBehind::Status status = behind.settle();
    std::lock_guard<std::mutex> lock(recorder.mutex);
    if (fail_at == kNone) {
      EXPECT_FALSE(status.failed);
      EXPECT_EQ(status.written, 1000u);
      ASSERT_EQ(recorder.blocks.size(), 1000u);
    } else {
      ASSERT_TRUE(status.failed);
      EXPECT_EQ(status.failed_block, fail_at);
      EXPECT_EQ(status.written, fail_at);
      ASSERT_EQ(recorder.blocks.size(), fail_at + 1);
    }
    for (std::size_t block = 0; block < recorder.blocks.size(); ++block) {
      ASSERT_EQ(recorder.blocks[block], block_text(block, 512)) << block;
    }
  }
}

TEST(WriteBehind, AnEndWithoutASettleStillWritesEverything) {
  Recorder recorder;
  {
    WriteBehind behind(512, recorder.writer());
    for (std::size_t n : {0u, 1u, 2u}) {
      std::string text = block_text(n, 512);
      behind.hand_over(text.data(), text.size());
    }
  }
  EXPECT_EQ(recorder.blocks.size(), 3u);
}

TEST(WriteBehind, TheStatusCountsTheBlocksWritten) {
  Recorder recorder;
  recorder.block_size = 16;
  WriteBehind behind(16, recorder.writer());
  EXPECT_EQ(behind.status().written, 0u);
  EXPECT_EQ(behind.settle().written, 0u);
  behind.hand_over("abc", 3);
  EXPECT_EQ(behind.settle().written, 1u);
  EXPECT_EQ(behind.status().written, 1u);
}

// A disk that takes the bytes up to a place and then fails as a host's
// write does: a full medium gives a short count once bytes were taken, and
// the failure itself only to a call that took nothing.
struct FailingDisk {
  std::size_t limit;
  Cause cause;
  std::string bytes;

  WriteBehind::Result write(const char* from, std::size_t size) {
    std::size_t room = limit > bytes.size() ? limit - bytes.size() : 0;
    std::size_t taken = std::min(room, size);
    bytes.append(from, taken);
    if (taken == size) return {size, Cause::kNone};
    int error = cause == Cause::kMediumFull ? 27 : 5;  // EFBIG, EIO
    if (cause == Cause::kMediumFull && taken > 0) return {taken, Cause::kNone, error};
    return {taken, cause, error};
  }
};

// Many blocks to a call fail where one block to a call would: the same
// blocks written, the same block failed with the same count and cause, the
// same bytes on the disk, whatever the byte at which the disk fails.
TEST(WriteBehind, ABatchFailsAsOneCallForEachBlockWould) {
  constexpr std::size_t kBlocks = 12;
  std::vector<std::string> handed;
  for (std::size_t n = 0; n < kBlocks; ++n) handed.push_back(block_text(n, n == 7 ? 100 : 512));
  std::size_t total = 0;
  for (const std::string& block : handed) total += block.size();
  for (Cause cause : {Cause::kMediumFull, Cause::kMediumError}) {
    for (std::size_t limit = 0; limit <= total + 1; ++limit) {
      std::size_t within = limit % 512;
      if (within > 1 && within < 511 && limit != total) continue;
      SCOPED_TRACE(testing::Message() << "limit " << limit << " cause " << static_cast<int>(cause));
      // One block to a call, as the run's own writes go.
      FailingDisk alone{limit, cause, {}};
      LateWrites expected;
      for (std::size_t n = 0; n < kBlocks; ++n) {
        WriteBehind::Result got = alone.write(handed[n].data(), handed[n].size());
        if (got.cause != Cause::kNone || got.count < handed[n].size()) {
          expected = {n, true, n, handed[n].size(), got};
          break;
        }
        expected.written = n + 1;
      }
      FailingDisk batched{limit, cause, {}};
      WriteBehind behind(
          512, [&](const char* from, std::size_t size) { return batched.write(from, size); });
      for (const std::string& block : handed) behind.hand_over(block.data(), block.size());
      LateWrites status = behind.settle();
      EXPECT_EQ(status.failed, expected.failed);
      EXPECT_EQ(status.written, expected.written);
      if (expected.failed) {
        EXPECT_EQ(status.failed_block, expected.failed_block);
        EXPECT_EQ(status.size, expected.size);
        EXPECT_EQ(status.sent.count, expected.sent.count);
        EXPECT_EQ(status.sent.cause, expected.sent.cause);
        EXPECT_EQ(status.sent.host_error, expected.sent.host_error);
      }
      EXPECT_TRUE(batched.bytes == alone.bytes) << "the same bytes on the disk";
    }
  }
}

}  // namespace
}  // namespace glem2::host

#include "host/write_behind.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace glem2::host {
namespace {

// Records what the thread writes; the write numbered fail_at (from 0)
// gives result instead.
struct Recorder {
  std::mutex mutex;
  std::vector<std::string> blocks;
  std::size_t fail_at = static_cast<std::size_t>(-1);
  WriteBehind::Result result;

  WriteBehind::Writer writer() {
    return [this](const char* bytes, std::size_t size) {
      std::lock_guard<std::mutex> lock(mutex);
      std::size_t number = blocks.size();
      blocks.emplace_back(bytes, size);
      if (number == fail_at) return result;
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
  WriteBehind behind(16, recorder.writer());
  EXPECT_EQ(behind.status().written, 0u);
  EXPECT_EQ(behind.settle().written, 0u);
  behind.hand_over("abc", 3);
  EXPECT_EQ(behind.settle().written, 1u);
  EXPECT_EQ(behind.status().written, 1u);
}

}  // namespace
}  // namespace glem2::host

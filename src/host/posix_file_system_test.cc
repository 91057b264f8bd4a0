#include "host/posix_file_system.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "host/background_files.h"

namespace glem2::host {
namespace {

std::string temporary_file(const std::string& content) {
  const char* folder = std::getenv("TMPDIR");
  std::string name = std::string(folder != nullptr ? folder : "/tmp") + "/posix_fs_XXXXXX";
  int fd = ::mkstemp(name.data());
  ::close(fd);
  std::ofstream(name, std::ios::binary) << content;
  return name;
}

// The thread that reads a file ahead asks the host about its handle while
// the run opens and closes others: each side sees only a consistent host.
TEST(PosixFileSystem, OpensAndClosesBesideAThreadThatReadsAhead) {
  std::string content;
  for (int i = 0; content.size() < (1u << 20); ++i) content += "line " + std::to_string(i) + "\r\n";
  std::string path = temporary_file(content);
  PosixFileSystem posix;
  BackgroundFiles files(posix);
  // Handles on either side of the one read ahead, so that the host's look-up
  // of it passes through what the opens and closes change.
  std::vector<int> kept;
  for (int i = 0; i < 4; ++i) kept.push_back(files.open_read(path).handle);
  Opened read = files.open_read(path);
  ASSERT_GE(read.handle, 0);
  std::string got;
  char block[512];
  for (;;) {
    Transfer taken = files.read(read.handle, block, sizeof block);
    if (taken.count == 0) break;
    got.append(block, taken.count);
    std::vector<int> others;
    for (int i = 0; i < 3; ++i) others.push_back(files.open_read(path).handle);
    others.push_back(files.open_write(path, true).handle);
    for (int other : others) files.close(other);
  }
  files.close(read.handle);
  for (int handle : kept) files.close(handle);
  ::unlink(path.c_str());
  EXPECT_TRUE(got == content);
}

// The host's side of the reads: how much each read asked for.
class AskedSizes : public PosixFileSystem {
 public:
  Transfer read(int handle, char* bytes, std::size_t size) override {
    std::lock_guard<std::mutex> lock(mutex_);
    largest_ = std::max(largest_, size);
    return PosixFileSystem::read(handle, bytes, size);
  }
  std::size_t largest() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(largest_, 0);
  }

 private:
  std::mutex mutex_;
  std::size_t largest_ = 0;
};

// A file that a few reads take whole gets no thread to read it ahead: its
// reads are the run's own, a block each; a longer one is read ahead, many
// blocks to a read.
TEST(PosixFileSystem, OnlyALongFileIsReadAhead) {
  std::string small(kWorthAThread, 'a');
  std::string large(kWorthAThread + 1, 'b');
  AskedSizes posix;
  BackgroundFiles files(posix);
  for (const std::string* content : {&small, &large}) {
    std::string path = temporary_file(*content);
    Opened read = files.open_read(path);
    std::string got;
    char block[512];
    for (Transfer taken; (taken = files.read(read.handle, block, sizeof block)).count != 0;) {
      got.append(block, taken.count);
    }
    EXPECT_TRUE(got == *content);
    files.close(read.handle);
    EXPECT_EQ(posix.largest() > sizeof block, content == &large);
    ::unlink(path.c_str());
  }
}

}  // namespace
}  // namespace glem2::host

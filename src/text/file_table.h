#pragma once

#include <array>
#include <functional>
#include <memory>

#include "text/open_file.h"

namespace glem2 {

inline constexpr int kFirstFileNumber = 1;
inline constexpr int kLastFileNumber = 255;

// The open files of the run, keyed by number. The table owns them from
// their open to their close; nothing else closes or flushes a file, so the
// unwinding of an error leaves every file as it was.
class FileTable {
 public:
  // Raises 52 for a number out of range and 55 for one already bound.
  void check_free(int number) const;
  void bind(int number, std::unique_ptr<OpenFile> file);
  // Raises 52 when the number is not bound.
  OpenFile& get(int number) {
    OpenFile* file = find(number);
    if (file == nullptr) unbound();
    return *file;
  }
  OpenFile* find(int number) {
    return number >= kFirstFileNumber && number <= kLastFileNumber ? files_[number].get() : nullptr;
  }
  std::unique_ptr<OpenFile> release(int number);
  // The first open file that satisfies the test, or nullptr.
  const OpenFile* find_if(const std::function<bool(const OpenFile&)>& test) const;
  // Bound numbers, lowest first.
  std::vector<int> bound_numbers() const;

 private:
  [[noreturn]] static void unbound();

  std::array<std::unique_ptr<OpenFile>, kLastFileNumber + 1> files_;
};

}  // namespace glem2

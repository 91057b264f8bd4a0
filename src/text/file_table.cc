/*
 * Keeps the open files in a fixed array indexed directly by file number, where a null slot means
 * the number is free; a number handed in is tested for range before it indexes the array.
 */
#include "text/file_table.h"

#include "base/run_error.h"

namespace glem2 {
namespace {

bool in_range(int number) {
  return number >= kFirstFileNumber && number <= kLastFileNumber;
}

}  // namespace

void FileTable::check_free(int number) const {
  if (!in_range(number)) throw RunError(err::kBadFileNameOrNumber);
  if (files_[number]) throw RunError(err::kFileAlreadyOpen);
}

void FileTable::bind(int number, std::unique_ptr<OpenFile> file) {
  check_free(number);
  files_[number] = std::move(file);
}

void FileTable::unbound() {
  throw RunError(err::kBadFileNameOrNumber);
}

std::unique_ptr<OpenFile> FileTable::release(int number) {
  // A number out of range and a free one both give null, so the caller need not ask first. The
  // move leaves the slot null, which frees the number.
  return in_range(number) ? std::move(files_[number]) : nullptr;
}

const OpenFile* FileTable::find_if(const std::function<bool(const OpenFile&)>& test) const {
  for (const auto& file : files_) {
    if (file && test(*file)) return file.get();
  }
  return nullptr;
}

std::vector<int> FileTable::bound_numbers() const {
  std::vector<int> numbers;
  for (int n = kFirstFileNumber; n <= kLastFileNumber; ++n) {
    if (files_[n]) numbers.push_back(n);
  }
  return numbers;
}

}  // namespace glem2

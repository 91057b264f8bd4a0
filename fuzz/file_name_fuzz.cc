// Name building over arbitrary names and current directories: only errors
// 64 and 68, at most 129 characters, and a built name builds itself again.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/run_error.h"
#include "text/file_name.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::size_t split = data[0] % size;
  std::string directory(reinterpret_cast<const char*>(data) + 1, split > 0 ? split - 1 : 0);
  std::string name(reinterpret_cast<const char*>(data) + split, size - split);
  auto lookup = [&](char drive) -> std::optional<std::string> {
    if (drive == 'C') return "\\" + directory;
    if (drive == 'D') return std::string("\\");
    return std::nullopt;
  };
  std::string built;
  try {
    built = glem2::build_normalized_name(name, 'C', lookup);
  } catch (const glem2::RunError& e) {
    if (e.number() != 64 && e.number() != 68) std::abort();
    return 0;
  }
  if (built.size() > glem2::kLongestName) std::abort();
  if (built.size() < 2 || built[1] != ':') std::abort();
  // The current directory is taken as the host gives it; only a name whose
  // directory is already in the built form must build the same again.
  bool plain_directory = true;
  try {
    std::string root_name = "C:\\" + directory;
    plain_directory = glem2::build_normalized_name(root_name, 'C', lookup) == root_name;
  } catch (const glem2::RunError&) {
    plain_directory = false;
  }
  if (!plain_directory) return 0;
  try {
    if (glem2::build_normalized_name(built, 'C', lookup) != built) std::abort();
  } catch (const glem2::RunError&) {
    std::abort();
  }
  return 0;
}

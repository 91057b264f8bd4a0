#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/file_system.h"
#include "text/file_name.h"
#include "text/file_table.h"

namespace glem2 {

// The device names that the host's own file system knew in any directory.
enum class ReservedName { kNul, kCon, kAux, kPrn, kCom1, kCom2, kLpt1, kLpt2, kLpt3 };

struct OpenTarget {
  std::optional<DeviceName> device;  // a device word with its options
  std::string normalized_name;       // otherwise, the disk file's name
};

struct HostTarget {
  std::string path;  // the host path, matched component by component
  bool exists = false;
  std::optional<ReservedName> reserved;
  // The name ended in a separator: an empty name in a folder, which no
  // entry has and none can be made.
  bool empty_name = false;
};

inline constexpr char kCurrentDrive = 'C';

// The steps that every open goes through, in their order: the name, the
// device test, the name building, and the file number.
class OpenSteps {
 public:
  OpenSteps(host::FileSystem& fs, FileTable& table) : fs_(fs), table_(table) {}

  OpenTarget prepare(std::string_view name, int number);
  // The disk file name that the last open of the number looked for, from
  // the current folder where the typed name was relative: ABCDEFGH.IJK for
  // abcdefghijk. Empty before its name was built.
  std::string looked_for(int number) const;
  // Finds the normalized name's file on the host. Raises 64 for a wild card
  // and 76 when a directory on the path does not exist. Each component takes
  // the entry spelled exactly as typed, where there is one; otherwise the
  // host's match without regard to case.
  HostTarget resolve(const std::string& normalized_name, std::string_view typed_name = {});

  // The open file for a host handle just opened: a disk file with its
  // 512-byte buffer, or, when the host says the name is a character device,
  // one switched to raw transfer with a 1-byte buffer. Raises 57 and closes
  // the handle when the switch fails.
  std::unique_ptr<OpenFile> set_up_disk_file(int handle, const std::string& normalized_name,
                                             FileMode mode);

  // Raises 55, with the handle closed, when the host handle just opened is
  // an ordinary file that is open already under any name. What was opened
  // is compared, not the name: a name that changed between the look and
  // the open cannot make the output the input.
  void refuse_if_open_already(int handle);

  host::FileSystem& fs() { return fs_; }
  FileTable& table() { return table_; }

 private:
  std::optional<std::string> directory_of(char drive);
  std::string shown_from_here(std::string_view typed, const std::string& normalized);
  std::vector<std::string> typed_components(std::string_view typed_name, std::size_t count);
  std::optional<std::string> find_entry(const std::string& directory, const std::string& built,
                                        const std::string& typed);

  host::FileSystem& fs_;
  FileTable& table_;
  std::map<int, std::string> looked_for_;
};

std::optional<ReservedName> reserved_name_of(std::string_view component);

}  // namespace glem2

#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace glem2 {

enum class DeviceWord { kKybd, kScrn, kCons, kCom1, kCom2, kLpt1, kLpt2, kLpt3, kPipe };

struct DeviceName {
  DeviceWord word;
  std::string options;  // whatever follows the colon
};

// A name of at least five characters whose fifth is a colon and whose first
// four are a device word designates that device.
std::optional<DeviceName> device_of(std::string_view name);

// The current directory of a drive, from the root, in the name's own form
// ("\WORK"); nullopt when there is no such drive.
using DirectoryLookup = std::function<std::optional<std::string>(char drive)>;

inline constexpr std::size_t kLongestName = 129;

// Builds the normalized name of a disk file name: drive, directory from the
// root, upper case, the 8.3 form. Raises 64 for a bad name and 68 for a
// drive that does not exist. keep_case builds the same name in the letters
// as typed, component for component, to find an entry spelled that way.
std::string build_normalized_name(std::string_view name, char current_drive,
                                  const DirectoryLookup& directory_of, bool keep_case = false);

// A separator of the components of a name: either slash.
inline bool is_name_separator(char c) {
  return c == '\\' || c == '/';
}

// The last component of a normalized name.
std::string_view last_component(std::string_view normalized);

// Raises 64 when the last component holds a wild card.
void check_no_wild_cards(std::string_view normalized);

}  // namespace glem2

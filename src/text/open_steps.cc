#include "text/open_steps.h"

#include <array>

#include "base/run_error.h"

namespace glem2 {
namespace {

// Splits the name after its drive into components.
std::vector<std::string> components_of(std::string_view path) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : path) {
    if (is_name_separator(c)) {
      if (!part.empty()) parts.push_back(std::move(part));
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(std::move(part));
  return parts;
}

std::string join(const std::string& directory, const std::string& entry) {
  return directory == "/" ? "/" + entry : directory + "/" + entry;
}

}  // namespace

std::optional<ReservedName> reserved_name_of(std::string_view component) {
  static constexpr std::array<std::pair<std::string_view, ReservedName>, 9> kNames = {{
      {"NUL", ReservedName::kNul},
      {"CON", ReservedName::kCon},
      {"AUX", ReservedName::kAux},
      {"PRN", ReservedName::kPrn},
      {"COM1", ReservedName::kCom1},
      {"COM2", ReservedName::kCom2},
      {"LPT1", ReservedName::kLpt1},
      {"LPT2", ReservedName::kLpt2},
      {"LPT3", ReservedName::kLpt3},
  }};
  std::string_view base = component.substr(0, component.find('.'));
  for (const auto& [text, reserved] : kNames) {
    if (base == text) return reserved;
  }
  return std::nullopt;
}

// A relative name is shown from the current folder, as it was typed.
std::string OpenSteps::shown_from_here(std::string_view typed, const std::string& normalized) {
  bool relative =
      !typed.empty() && !is_name_separator(typed[0]) && !(typed.size() >= 2 && typed[1] == ':');
  std::optional<std::string> here = directory_of(kCurrentDrive);
  if (!relative || !here) return normalized;
  std::string prefix = std::string{kCurrentDrive, ':'} + *here;
  if (prefix.back() != '\\') prefix += '\\';
  return normalized.starts_with(prefix) ? normalized.substr(prefix.size()) : normalized;
}

std::string OpenSteps::looked_for(int number) const {
  auto found = looked_for_.find(number);
  return found == looked_for_.end() ? std::string() : found->second;
}

std::optional<std::string> OpenSteps::directory_of(char drive) {
  // Drive C is the host's root; its current directory is the process's.
  if (drive != kCurrentDrive) return std::nullopt;
  std::string directory = fs_.current_directory();
  for (char& c : directory) {
    if (c == '/') c = '\\';
  }
  return directory;
}

OpenTarget OpenSteps::prepare(std::string_view name, int number) {
  looked_for_.erase(number);
  if (name.empty()) throw RunError(err::kBadFileNameOrNumber);
  OpenTarget target;
  target.device = device_of(name);
  if (!target.device) {
    target.normalized_name = build_normalized_name(
        name, kCurrentDrive, [this](char drive) { return directory_of(drive); });
    looked_for_[number] = shown_from_here(name, target.normalized_name);
  }
  table_.check_free(number);
  return target;
}

void OpenSteps::refuse_if_open_already(int handle) {
  if (!fs_.is_ordinary_file(handle)) return;
  host::FileIdentity opened = fs_.handle_identity(handle);
  const OpenFile* open =
      table_.find_if([&](const OpenFile& f) { return f.has_identity && f.identity == opened; });
  if (open == nullptr) return;
  fs_.close(handle);
  throw RunError(err::kFileAlreadyOpen);
}

std::unique_ptr<OpenFile> OpenSteps::set_up_disk_file(int handle,
                                                      const std::string& normalized_name,
                                                      FileMode mode) {
  auto file = std::make_unique<OpenFile>();
  file->mode = mode;
  file->handle = handle;
  file->normalized_name = normalized_name;
  file->identity = fs_.handle_identity(handle);
  file->has_identity = true;
  file->buffer.resize(kBlockSize);
  if (fs_.is_char_device(handle)) {
    if (fs_.set_raw(handle) != host::Cause::kNone) {
      fs_.close(handle);
      throw RunError(err::kDeviceIoError);
    }
    file->buffer.resize(1);
    file->char_device = true;
  }
  file->data = file->buffer.data();
  return file;
}

// The typed name's components, built as the normalized name was but in the
// letters as typed; none when they do not line up with the normalized name.
std::vector<std::string> OpenSteps::typed_components(std::string_view typed_name,
                                                     std::size_t count) {
  if (typed_name.empty() || device_of(typed_name)) return {};
  try {
    std::string typed = build_normalized_name(
        typed_name, kCurrentDrive, [this](char drive) { return directory_of(drive); }, true);
    std::vector<std::string> parts = components_of(std::string_view(typed).substr(2));
    if (parts.size() == count) return parts;
  } catch (const RunError&) {
  }
  return {};
}

// The exact spelling wins; among the spellings alike but for case, the
// host decides (the upper-case one first, then the first in byte order).
std::optional<std::string> OpenSteps::find_entry(const std::string& directory,
                                                 const std::string& built,
                                                 const std::string& typed) {
  if (!typed.empty() && typed != built) {
    std::optional<std::string> exact = fs_.find_entry(directory, typed);
    if (exact && *exact == typed) return exact;
  }
  return fs_.find_entry(directory, built);
}

HostTarget OpenSteps::resolve(const std::string& normalized_name, std::string_view typed_name) {
  check_no_wild_cards(normalized_name);
  std::vector<std::string> parts = components_of(std::string_view(normalized_name).substr(2));
  std::vector<std::string> typed = typed_components(typed_name, parts.size());
  typed.resize(parts.size());
  HostTarget target{std::string(1, '/'), false, std::nullopt};
  // A final separator ends the last component as any other does: every
  // component is a folder, and the name is the empty one after them.
  bool empty_name = parts.empty() || is_name_separator(normalized_name.back());
  std::size_t folders = empty_name ? parts.size() : parts.size() - 1;
  for (std::size_t i = 0; i < folders; ++i) {
    std::optional<std::string> entry = find_entry(target.path, parts[i], typed[i]);
    if (!entry) throw RunError(err::kPathNotFound);
    target.path = join(target.path, *entry);
    if (fs_.entry_type(target.path) != host::EntryType::kDirectory) {
      throw RunError(err::kPathNotFound);
    }
  }
  if (empty_name) {
    target.empty_name = true;
    return target;
  }
  std::string last = parts.back();
  std::string typed_last = typed.back();
  target.reserved = reserved_name_of(last);
  // A name that ends in a dot has no extension: A. is the file A.
  if (last.size() > 1 && last.back() == '.') last.pop_back();
  if (typed_last.size() > 1 && typed_last.back() == '.') typed_last.pop_back();
  std::optional<std::string> entry = find_entry(target.path, last, typed_last);
  target.exists = entry.has_value();
  target.path = join(target.path, entry.value_or(last));
  return target;
}

}  // namespace glem2

#include "text/file_name.h"

#include <array>
#include <vector>

#include "base/ascii.h"
#include "base/run_error.h"

namespace glem2 {
namespace {

constexpr std::size_t kBaseLength = 8;
constexpr std::size_t kExtensionLength = 3;

bool is_bad_name_char(char c) {
  if (static_cast<unsigned char>(c) < 32) return true;
  switch (c) {
    case '"':
    case '+':
    case ',':
    case ':':
    case ';':
    case '<':
    case '=':
    case '>':
    case '[':
    case ']':
    case '|':
      return true;
    default:
      return false;
  }
}

[[noreturn]] void bad_name(const char* rule) {
  throw RunError(err::kBadFileName).because(rule);
}

constexpr const char* kLongBase = "more than 8 characters before the dot";
constexpr const char* kSecondDot = "a second dot";
constexpr const char* kBadCharacter = "a character that a name may not hold";
constexpr const char* kTooLong = "more than 129 characters with the drive and folder";
constexpr const char* kWildCard = "a wild card";
constexpr const char* kAboveRoot = "a climb above the root";
constexpr const char* kDotName = "a name that starts with a dot";

// Builds one name from its drive-and-directory prefix, one typed character
// at a time.
class NameBuilder {
 public:
  NameBuilder(std::string prefix, bool keep_case) : out_(std::move(prefix)), keep_case_(keep_case) {
    check_length();
    // The components of the current directory can be climbed out of by "..".
    for (std::size_t i = 3; i < out_.size(); ++i) {
      if (is_name_separator(out_[i - 1])) starts_.push_back(i);
    }
    component_start_ = out_.size();
  }

  void take(char c) {
    if (!keep_case_) c = ascii_upper(c);
    if (is_bad_name_char(c)) bad_name(kBadCharacter);
    if (is_name_separator(c)) {
      end_component(c);
      return;
    }
    if (raw_.empty() && c == '.') dotted_ = true;
    raw_ += c;
    if (!dotted_) add_name_char(c);
    // A dotted component stands in the name until its end takes it away,
    // so its dots count against the limit while they are taken in.
    if (out_.size() + (dotted_ ? raw_.size() : 0) > kLongestName) bad_name(kTooLong);
  }

  std::string finish() {
    end_component('\0');
    return out_;
  }

 private:
  void add_name_char(char c) {
    if (c == '.') {
      // A dot after an extension that the ninth character began.
      if (in_extension_) bad_name(base_overflowed_ ? kLongBase : kSecondDot);
      in_extension_ = true;
      out_ += '.';
      return;
    }
    if (!in_extension_) {
      if (base_ < kBaseLength) {
        out_ += c;
        ++base_;
        return;
      }
      in_extension_ = true;
      base_overflowed_ = true;
      out_ += '.';
    }
    if (extension_ < kExtensionLength) {
      out_ += c;
      ++extension_;
    }
  }

  void end_component(char separator) {
    if (dotted_) {
      if (raw_ == "..") {
        if (starts_.empty()) bad_name(kAboveRoot);
        out_.resize(starts_.back());
        starts_.pop_back();
      } else if (raw_ != ".") {
        bad_name(kDotName);
      }
    } else if (separator != '\0') {
      out_ += separator;
      // An empty component (the root, or two separators in a row) is
      // nothing that ".." could take away.
      if (!raw_.empty()) starts_.push_back(component_start_);
    }
    check_length();
    raw_.clear();
    dotted_ = false;
    in_extension_ = false;
    base_overflowed_ = false;
    base_ = extension_ = 0;
    component_start_ = out_.size();
  }

  void check_length() const {
    if (out_.size() > kLongestName) bad_name(kTooLong);
  }

  std::string out_;
  bool keep_case_;
  std::vector<std::size_t> starts_;
  std::size_t component_start_ = 0;
  std::string raw_;
  bool dotted_ = false;
  bool in_extension_ = false;
  bool base_overflowed_ = false;  // the extension began without a dot
  std::size_t base_ = 0;
  std::size_t extension_ = 0;
};

}  // namespace

std::optional<DeviceName> device_of(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, DeviceWord>, 9> kWords = {{
      {"KYBD", DeviceWord::kKybd},
      {"SCRN", DeviceWord::kScrn},
      {"CONS", DeviceWord::kCons},
      {"COM1", DeviceWord::kCom1},
      {"COM2", DeviceWord::kCom2},
      {"LPT1", DeviceWord::kLpt1},
      {"LPT2", DeviceWord::kLpt2},
      {"LPT3", DeviceWord::kLpt3},
      {"PIPE", DeviceWord::kPipe},
  }};
  if (name.size() < 5 || name[4] != ':') return std::nullopt;
  std::string word;
  for (char c : name.substr(0, 4)) word += ascii_upper(c);
  for (const auto& [text, device] : kWords) {
    if (word == text) return DeviceName{device, std::string(name.substr(5))};
  }
  return std::nullopt;
}

std::string build_normalized_name(std::string_view name, char current_drive,
                                  const DirectoryLookup& directory_of, bool keep_case) {
  char drive = current_drive;
  if (name.size() >= 2 && name[1] == ':') {
    drive = ascii_upper(name[0]);
    name.remove_prefix(2);
  }
  std::string prefix{drive, ':'};
  bool relative = name.empty() || !is_name_separator(name[0]);
  if (relative || drive != current_drive) {
    // A drive that does not exist has no current directory, and no root
    // either: a name from its root is as unavailable as one without.
    std::optional<std::string> directory = directory_of(drive);
    if (!directory) throw RunError(err::kDeviceUnavailable);
    if (relative) {
      prefix += *directory;
      if (prefix.back() != '\\') prefix += '\\';
    }
  }
  NameBuilder builder(prefix, keep_case);
  for (char c : name) builder.take(c);
  return builder.finish();
}

std::string_view last_component(std::string_view normalized) {
  std::size_t end = normalized.find_last_of("\\/");
  if (end == std::string_view::npos) end = normalized.find(':');
  return end == std::string_view::npos ? normalized : normalized.substr(end + 1);
}

void check_no_wild_cards(std::string_view normalized) {
  if (last_component(normalized).find_first_of("*?") != std::string_view::npos) {
    bad_name(kWildCard);
  }
}

}  // namespace glem2

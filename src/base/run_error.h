#pragma once

#include <exception>

namespace glem2 {

// Error numbers that the program itself raises. The full table of messages,
// including numbers that only the report can name, lives in run/messages.cc.
namespace err {
inline constexpr int kIllegalFunctionCall = 5;
inline constexpr int kOverflow = 6;
inline constexpr int kTypeMismatch = 13;
inline constexpr int kOutOfStringSpace = 14;
inline constexpr int kDeviceTimeout = 24;
inline constexpr int kDeviceFault = 25;
inline constexpr int kOutOfPaper = 27;
inline constexpr int kBadFileNameOrNumber = 52;
inline constexpr int kFileNotFound = 53;
inline constexpr int kBadFileMode = 54;
inline constexpr int kFileAlreadyOpen = 55;
inline constexpr int kDeviceIoError = 57;
inline constexpr int kDiskFull = 61;
inline constexpr int kInputPastEnd = 62;
inline constexpr int kBadFileName = 64;
inline constexpr int kTooManyFiles = 67;
inline constexpr int kDeviceUnavailable = 68;
inline constexpr int kPermissionDenied = 70;
inline constexpr int kDiskNotReady = 71;
inline constexpr int kDiskMediaError = 72;
inline constexpr int kPathFileAccessError = 75;
inline constexpr int kPathNotFound = 76;
}  // namespace err

// The one way a failure travels: every operation throws it, the error trap of
// the run catches it once.
class RunError : public std::exception {
 public:
  // host_error: the host's own error number behind it, where there is one,
  // for the caller's reason.
  explicit RunError(int number, int host_error = 0) noexcept
      : number_(number), host_error_(host_error) {}
  int number() const noexcept { return number_; }
  int host_error() const noexcept { return host_error_; }
  // The number of the file the failure concerns, 0 for none: named where
  // the failure arises, so that a failure met while another file is at
  // work still names its own.
  int file() const noexcept { return file_; }
  // Names the file, unless the failure names one already.
  RunError& concern(int file) noexcept {
    if (file_ == 0) file_ = file;
    return *this;
  }
  // Which of the rules behind the number refused, for the caller; a text
  // that lives as long as the program, or null.
  const char* reason() const noexcept { return reason_; }
  RunError& because(const char* reason) noexcept {
    reason_ = reason;
    return *this;
  }
  // The message of a number is the run's to tell (message_text).
  const char* what() const noexcept override { return "glem2 run-time error"; }

 private:
  int number_;
  int host_error_;
  int file_ = 0;
  const char* reason_ = nullptr;
};

}  // namespace glem2

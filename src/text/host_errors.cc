#include "text/host_errors.h"

#include "base/run_error.h"

namespace glem2 {

using host::Cause;

int open_for_reading_error(Cause cause) {
  switch (cause) {
    case Cause::kPathNotFound:
      return err::kPathNotFound;
    case Cause::kLocked:
      return err::kPermissionDenied;
    case Cause::kAccessDenied:
      return err::kPathFileAccessError;
    default:
      return err::kFileNotFound;
  }
}

int create_for_writing_error(Cause cause, CreateStage stage) {
  if (cause == Cause::kPathNotFound) return err::kPathNotFound;
  if (stage == CreateStage::kCreate) {
    switch (cause) {
      case Cause::kDirectoryFull:
      case Cause::kNoHandles:
        return err::kTooManyFiles;
      default:
        return err::kPathFileAccessError;
    }
  }
  switch (cause) {
    case Cause::kLocked:
      return err::kPermissionDenied;
    case Cause::kAccessDenied:
      return err::kPathFileAccessError;
    case Cause::kNotFound:
      return stage == CreateStage::kOpenCreated ? err::kFileNotFound : err::kTooManyFiles;
    default:
      return err::kTooManyFiles;
  }
}

int read_error(Cause cause, bool char_device) {
  switch (cause) {
    case Cause::kLocked:
      return char_device ? err::kDeviceIoError : err::kPermissionDenied;
    case Cause::kAccessDenied:
    case Cause::kOther:
      return char_device ? err::kDeviceIoError : err::kPathFileAccessError;
    case Cause::kNotReady:
      return err::kDiskNotReady;
    case Cause::kUnknownMedia:
      return err::kDiskMediaError;
    default:
      return err::kDeviceIoError;
  }
}

int write_error(Cause cause, bool char_device) {
  switch (cause) {
    case Cause::kLocked:
      return char_device ? err::kDeviceIoError : err::kPermissionDenied;
    case Cause::kAccessDenied:
    case Cause::kOther:
      return char_device ? err::kDeviceIoError : err::kPathFileAccessError;
    case Cause::kNotReady:
      return err::kDiskNotReady;
    case Cause::kWriteProtected:
      return err::kPermissionDenied;
    case Cause::kUnknownMedia:
      return err::kDiskMediaError;
    case Cause::kDeviceNotReady:
      return err::kDeviceTimeout;
    case Cause::kDeviceFault:
      return err::kDeviceFault;
    case Cause::kOutOfPaper:
      return err::kOutOfPaper;
    case Cause::kNoSuchUnit:
      return err::kDeviceUnavailable;
    default:
      return err::kDeviceIoError;
  }
}

int device_open_error(Cause cause) {
  switch (cause) {
    case Cause::kDeviceNotReady:
    case Cause::kLocked:
      return err::kDeviceTimeout;
    case Cause::kDeviceFault:
    case Cause::kMediumError:
      return err::kDeviceFault;
    case Cause::kOutOfPaper:
      return err::kOutOfPaper;
    case Cause::kAccessDenied:
      return err::kPermissionDenied;
    default:
      return err::kDeviceUnavailable;
  }
}

}  // namespace glem2

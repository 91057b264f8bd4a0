/*
 * Turns the cause the host gives for a failed operation into an error number of the run. One cause
 * can give different numbers, depending on the operation, the stage of a create and whether a
 * character device is meant: kLocked is permission denied when a disk file is read, a device I/O
 * error on a character device and a timeout when a device is opened. Causes without a case of
 * their own still end in an error number, through the defaults.
 */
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
  // Tested before the stage, since a missing path gives the same error at every stage.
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
      // kCreate has returned above, so this tells the two opens apart: what was just created and
      // is not found gives kFileNotFound, while kOpenExisting gives kTooManyFiles.
      return stage == CreateStage::kOpenCreated ? err::kFileNotFound : err::kTooManyFiles;
    default:
      return err::kTooManyFiles;
  }
}

namespace {

// The failures of a transfer that reads and writes share; 0 for none.
int shared_transfer_error(Cause cause, bool char_device) {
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
      // 0 leaves the choice to the caller: read_error settles on kDeviceIoError, and write_error
      // goes on to write_only_error.
      return 0;
  }
}

// The failures that only a write meets.
int write_only_error(Cause cause) {
  switch (cause) {
    case Cause::kWriteProtected:
      return err::kPermissionDenied;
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

}  // namespace

int read_error(Cause cause, bool char_device) {
  int shared = shared_transfer_error(cause, char_device);
  return shared != 0 ? shared : err::kDeviceIoError;
}

int write_error(Cause cause, bool char_device) {
  int shared = shared_transfer_error(cause, char_device);
  return shared != 0 ? shared : write_only_error(cause);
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

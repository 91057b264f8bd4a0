#pragma once

#include "host/file_system.h"

namespace glem2 {

// The error number of each failure cause, by the operation that met it.
int open_for_reading_error(host::Cause cause);
// The stages of creating an output file, which the causes are read against.
enum class CreateStage { kOpenExisting, kCreate, kOpenCreated };
int create_for_writing_error(host::Cause cause, CreateStage stage);
int read_error(host::Cause cause, bool char_device);
int write_error(host::Cause cause, bool char_device);
int device_open_error(host::Cause cause);

}  // namespace glem2

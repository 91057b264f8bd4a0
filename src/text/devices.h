#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/byte_sink.h"
#include "host/file_system.h"
#include "host/keyboard.h"
#include "screen/text_screen.h"
#include "text/file_name.h"
#include "text/open_file.h"
#include "text/open_steps.h"

namespace glem2 {

// What the named devices reach on this host.
struct DeviceAccess {
  TextScreen* screen = nullptr;
  host::ByteSink* console = nullptr;  // standard output
  bool console_on_screen = false;     // console output is placed on the screen's cells
  host::Keyboard* keyboard = nullptr;
  // Reads a setting such as GLEM2_LPT1; the real one reads the environment.
  std::function<std::optional<std::string>(const char*)> setting;
};

// The host path of a printer or serial port: GLEM2_LPT1 and the like, or
// /dev/lp0 to /dev/lp2 and /dev/ttyS0, /dev/ttyS1.
std::string port_path(const DeviceAccess& access, FileKind kind);

// "speed,parity,data,stop"; raises 64 when the text is malformed.
host::SerialSettings parse_serial_options(std::string_view options);
// Empty or BIN with blanks around it; anything else raises 64.
void check_printer_options(std::string_view options);

// Opens the path for writing. A wait for a FIFO's reader that a request cut
// short acts on the request (a break rises from there), then waits again.
host::Opened open_for_writing(host::FileSystem& fs, const std::string& path, bool append);

// Opens a device word's device, or raises its error.
std::unique_ptr<OpenFile> open_device(const DeviceName& device, FileMode mode, OpenSteps& steps,
                                      DeviceAccess& access);
// Opens one of the names the host knows as devices in every directory. It
// keeps the normalized name it was opened by, as a disk file does, so that a
// second open of that name is refused.
std::unique_ptr<OpenFile> open_reserved(ReservedName name, const std::string& normalized_name,
                                        FileMode mode, OpenSteps& steps, DeviceAccess& access);

// Every open of a numbered file, for reading or writing, goes this way: the
// name's steps, then the device its word names, or the file that open_disk
// makes of the disk name; the file is bound to its number, and an error on
// the way concerns that number.
void open_numbered(std::string_view name, int number, FileMode mode, OpenSteps& steps,
                   DeviceAccess& access,
                   const std::function<std::unique_ptr<OpenFile>(const std::string&)>& open_disk);

}  // namespace glem2

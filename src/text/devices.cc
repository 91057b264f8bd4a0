/*
 * Turns device names and reserved names into open files. open_numbered prepares the name, sends a
 * device to open_device and anything else to the caller's open_disk, then binds the result to its
 * number. Keyboard, screen and console files get a backend and no host path, while ports and
 * printers go through port_path to a host path that is opened and has its identity recorded. That
 * identity is what later lets check_not_open find the same port under another name. Failures leave
 * as RunError, and a handle whose setup fails is closed first.
 */
#include "text/devices.h"

#include <cstdlib>

#include "base/checkpoint.h"
#include "base/run_error.h"
#include "text/host_errors.h"

namespace glem2 {
namespace {

constexpr const char* kBadSerialSettings = "serial settings other than speed,parity,data,stop";

// The width of the screen and the printers opened by open_device; keyboard, console, serial and
// reserved-name files take kDiskWidth.
constexpr int kDeviceWidth = 80;

// The file starts with a one-byte buffer that data points into, so a later resize of the buffer
// must set data again. No host path is open yet: callers with Backend::kHost open one next.
std::unique_ptr<OpenFile> device_file(FileKind kind, FileMode mode, Backend backend, int width) {
  auto file = std::make_unique<OpenFile>();
  file->kind = kind;
  file->mode = mode;
  file->backend = backend;
  file->width = width;
  file->buffer.resize(1);
  file->data = file->buffer.data();
  file->char_device = true;
  return file;
}

FileKind kind_of(DeviceWord word) {
  switch (word) {
    case DeviceWord::kKybd:
      return FileKind::kKybd;
    case DeviceWord::kScrn:
      return FileKind::kScrn;
    case DeviceWord::kCons:
      return FileKind::kCons;
    case DeviceWord::kCom1:
      return FileKind::kCom1;
    case DeviceWord::kCom2:
      return FileKind::kCom2;
    case DeviceWord::kLpt1:
      return FileKind::kLpt1;
    case DeviceWord::kLpt2:
      return FileKind::kLpt2;
    case DeviceWord::kLpt3:
      return FileKind::kLpt3;
    case DeviceWord::kPipe:
      break;
  }
  // A pipe has no file kind here, so it leaves the switch and ends as an unavailable device, as
  // would a word the switch does not list.
  throw RunError(err::kDeviceUnavailable);
}

// Opens the host path behind a device for the file, in the file's mode.
void open_device_path(OpenFile& file, const std::string& path, bool append, OpenSteps& steps) {
  host::Opened opened = file.mode == FileMode::kReading
                            ? steps.fs().open_read(path)
                            : open_for_writing(steps.fs(), path, append);
  if (opened.handle < 0) throw RunError(device_open_error(opened.cause));
  steps.refuse_if_open_already(opened.handle);
  file.handle = opened.handle;
  file.identity = steps.fs().handle_identity(opened.handle);
  file.has_identity = true;
}

// Opens the host path behind a port or printer.
void open_port(OpenFile& file, FileKind port, OpenSteps& steps, DeviceAccess& access) {
  // A port or printer that is a file gets its lines at its end.
  open_device_path(file, port_path(access, port), true, steps);
}

// A port or printer may be open once.
void check_not_open(FileKind port, OpenSteps& steps, DeviceAccess& access) {
  std::optional<host::FileIdentity> identity = steps.fs().identity(port_path(access, port));
  // The kind alone is not enough: a port opened by its reserved name is held as kDisk, and two
  // settings may lead to one path. Both are found by identity, where the path has one.
  const OpenFile* open = steps.table().find_if([&](const OpenFile& f) {
    return f.kind == port || (identity && f.has_identity && f.identity == *identity);
  });
  if (open != nullptr) throw RunError(err::kFileAlreadyOpen);
}

bool parse_number(std::string_view text, int& value) {
  // Six digits at most keep the value within 999999, so the sum below cannot overflow an int.
  // Signs and blanks fail the digit test.
  if (text.empty() || text.size() > 6) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

std::string_view trim_blanks(std::string_view text) {
  std::size_t first = text.find_first_not_of(' ');
  // Without this return, a text of blanks alone would hand npos to substr, which throws.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::string port_path(const DeviceAccess& access, FileKind kind) {
  struct Port {
    FileKind kind;
    const char* setting;
    const char* fallback;
  };
  static constexpr Port kPorts[] = {
      {FileKind::kLpt1, "GLEM2_LPT1", "/dev/lp0"},   {FileKind::kLpt2, "GLEM2_LPT2", "/dev/lp1"},
      {FileKind::kLpt3, "GLEM2_LPT3", "/dev/lp2"},   {FileKind::kCom1, "GLEM2_COM1", "/dev/ttyS0"},
      {FileKind::kCom2, "GLEM2_COM2", "/dev/ttyS1"},
  };
  for (const Port& port : kPorts) {
    if (port.kind != kind) continue;
    std::optional<std::string> value;
    // A setting function replaces the environment altogether: a name it has no value for is not
    // looked up there. No value and an empty one both lead to the fallback path.
    if (access.setting) {
      value = access.setting(port.setting);
    } else if (const char* env = std::getenv(port.setting)) {
      value = env;
    }
    return value && !value->empty() ? *value : port.fallback;
  }
  // Reached by the kinds that are not in the table.
  return "/dev/null";
}

// Splits at the commas first, then checks each field. An empty or absent field leaves the default
// in settings: "9600,,8" sets the speed and the data bits and keeps parity and stop bits.
host::SerialSettings parse_serial_options(std::string_view options) {
  host::SerialSettings settings;
  std::string_view fields[4];
  int count = 0;
  while (true) {
    std::size_t comma = options.find(',');
    // Tested before the store, since a fifth field would be written past the end of the array.
    if (count == 4) throw RunError(err::kBadFileName).because(kBadSerialSettings);
    fields[count++] = options.substr(0, comma);
    if (comma == std::string_view::npos) break;
    options.remove_prefix(comma + 1);
  }
  auto bad = [] { return RunError(err::kBadFileName).because(kBadSerialSettings); };
  int value = 0;
  if (!fields[0].empty()) {
    if (!parse_number(fields[0], value)) throw bad();
    settings.speed = value;
  }
  if (!fields[1].empty()) {
    // Exactly one capital letter of the list passes.
    if (fields[1].size() != 1 ||
        std::string_view("NEOSM").find(fields[1][0]) == std::string_view::npos) {
      throw bad();
    }
    settings.parity = fields[1][0];
  }
  if (!fields[2].empty()) {
    if (!parse_number(fields[2], value) || value < 5 || value > 8) throw bad();
    settings.data_bits = value;
  }
  if (!fields[3].empty()) {
    if (!parse_number(fields[3], value) || value < 1 || value > 2) throw bad();
    settings.stop_bits = value;
  }
  return settings;
}

void check_printer_options(std::string_view options) {
  // Blanks around the word are allowed, lower case is not. BIN is accepted but changes nothing in
  // how the file is opened.
  std::string_view word = trim_blanks(options);
  if (!word.empty() && word != "BIN") {
    throw RunError(err::kBadFileName).because("a printer takes no option but BIN");
  }
}

host::Opened open_for_writing(host::FileSystem& fs, const std::string& path, bool append) {
  for (;;) {
    host::Opened opened = fs.open_write(path, append);
    // An interrupted open is no failure: the checkpoint runs and, if it returns, the open is tried
    // again. Other results, failures included, go back to the caller.
    if (opened.cause != host::Cause::kInterrupted) return opened;
    checkpoint_slow();
  }
}

std::unique_ptr<OpenFile> open_device(const DeviceName& device, FileMode mode, OpenSteps& steps,
                                      DeviceAccess& access) {
  FileKind kind = kind_of(device.word);
  bool reading = mode == FileMode::kReading;
  switch (kind) {
    case FileKind::kKybd: {
      if (!reading) throw RunError(err::kBadFileMode);
      if (access.keyboard == nullptr || !access.keyboard->present()) {
        throw RunError(err::kDeviceUnavailable);
      }
      return device_file(kind, mode, Backend::kKeyboard, kDiskWidth);
    }
    case FileKind::kScrn:
      if (reading) throw RunError(err::kBadFileMode);
      return device_file(kind, mode, Backend::kScreen, kDeviceWidth);
    case FileKind::kCons:
      if (reading) throw RunError(err::kBadFileMode);
      return device_file(kind, mode, Backend::kConsole, kDiskWidth);
    case FileKind::kCom1:
    case FileKind::kCom2: {
      // Options and conflicts are checked before the port is opened, so a refusal here leaves no
      // handle to close.
      host::SerialSettings settings = parse_serial_options(device.options);
      check_not_open(kind, steps, access);
      auto file = device_file(kind, mode, Backend::kHost, kDiskWidth);
      open_port(*file, kind, steps, access);
      if (steps.fs().configure_serial(file->handle, settings) != host::Cause::kNone) {
        // The file never reaches the table on this path, so its handle is closed before the error
        // leaves.
        steps.fs().close(file->handle);
        throw RunError(err::kDeviceIoError);
      }
      return file;
    }
    // The kinds left are the printers, which can only be written.
    default: {
      if (reading) throw RunError(err::kBadFileMode);
      check_printer_options(device.options);
      auto file = device_file(kind, mode, Backend::kHost, kDeviceWidth);
      open_port(*file, kind, steps, access);
      return file;
    }
  }
}

// Unlike open_device, this makes a file of kind kDisk that keeps its normalized name, takes no
// options and sets the handle raw instead of configuring a serial line.
std::unique_ptr<OpenFile> open_reserved(ReservedName name, const std::string& normalized_name,
                                        FileMode mode, OpenSteps& steps, DeviceAccess& access) {
  auto file = device_file(FileKind::kDisk, mode, Backend::kHost, kDiskWidth);
  file->normalized_name = normalized_name;
  if (name == ReservedName::kCon) {
    bool reading = mode == FileMode::kReading;
    if (reading && (access.keyboard == nullptr || !access.keyboard->present())) {
      throw RunError(err::kDeviceUnavailable);
    }
    file->backend = reading ? Backend::kKeyboard : Backend::kConsole;
    // Read, CON is the keyboard as KYBD: is: a typed line is taken at Enter,
    // with no key looked at after it.
    if (reading) file->kind = FileKind::kKybd;
    return file;
  }
  // NUL keeps this path through the default case below; the ports and printers replace it.
  std::string path = "/dev/null";
  switch (name) {
    case ReservedName::kAux:
    case ReservedName::kCom1:
      // AUX and COM1 are one port, so either is refused while the other is open.
      check_not_open(FileKind::kCom1, steps, access);
      path = port_path(access, FileKind::kCom1);
      break;
    case ReservedName::kCom2:
      check_not_open(FileKind::kCom2, steps, access);
      path = port_path(access, FileKind::kCom2);
      break;
    case ReservedName::kPrn:
    case ReservedName::kLpt1:
      path = port_path(access, FileKind::kLpt1);
      break;
    case ReservedName::kLpt2:
      path = port_path(access, FileKind::kLpt2);
      break;
    case ReservedName::kLpt3:
      path = port_path(access, FileKind::kLpt3);
      break;
    default:
      break;
  }
  // Lines for a port or printer that is a plain file are added at its end; NUL has no end to keep.
  open_device_path(*file, path, name != ReservedName::kNul, steps);
  if (steps.fs().set_raw(file->handle) != host::Cause::kNone) {
    steps.fs().close(file->handle);
    throw RunError(err::kDeviceIoError);
  }
  // What goes to NUL goes nowhere; it needs no call to get there.
  file->discards = name == ReservedName::kNul && mode == FileMode::kWriting;
  return file;
}

// The try covers the whole body, so an error from preparing, opening or binding gets the file
// number. The table owns the file once it is bound.
void open_numbered(
    std::string_view name, int number, FileMode mode, OpenSteps& steps, DeviceAccess& access,
    const std::function<std::unique_ptr<OpenFile>(const std::string&)>& open_disk) try {
  OpenTarget target = steps.prepare(name, number);
  std::unique_ptr<OpenFile> file = target.device ? open_device(*target.device, mode, steps, access)
                                                 : open_disk(target.normalized_name);
  steps.table().bind(number, std::move(file));
} catch (RunError& e) {
  // The error is caught by reference and thrown on as the same object, so the number added here
  // travels with it.
  e.concern(number);
  throw;
}

}  // namespace glem2

#include "text/file_io.h"

#include <string>

#include "base/checkpoint.h"

namespace glem2 {

host::Transfer FileIo::read_block(OpenFile& file) {
  for (;;) {
    if (file.backend == Backend::kKeyboard) {
      std::optional<char> key = access_.keyboard->read_byte();
      if (key) {
        file.buffer[0] = *key;
        file.data = file.buffer.data();
        file.lent = host::FileSystem::Lent{file.data};
        return {1, host::Cause::kNone};
      }
    } else {
      host::Transfer got = read_from_host(file);
      if (got.cause != host::Cause::kInterrupted) return got;
    }
    // The wait was cut short: act on the request (a break rises from
    // here), then wait again. The handler also takes the wake-up away, so
    // that the next wait waits.
    checkpoint_slow();
  }
}

host::Transfer FileIo::read_from_host(OpenFile& file) {
  host::Transfer got = fs_.read_lent(file.handle, file.buffer.data(), file.buffer.size(),
                                     kBlocksLentAtMost, file.lent);
  file.data = file.lent.bytes;
  return got;
}

void FileIo::to_console(std::string_view bytes) {
  std::string kept;
  if (bytes.find('\xff') != std::string_view::npos) {
    for (char c : bytes) {
      if (static_cast<unsigned char>(c) != 255) kept += c;
    }
    bytes = kept;
  }
  if (access_.console_on_screen && access_.screen != nullptr) {
    access_.screen->teletype(bytes);
  } else if (access_.console != nullptr) {
    access_.console->write(bytes);
  }
}

void FileIo::console_line(std::size_t count, std::string_view text) {
  if (access_.console_on_screen && access_.screen != nullptr &&
      text.find('\xff') == std::string_view::npos) {
    access_.screen->teletype_line(count, text);
    return;
  }
  std::string line(count, ' ');
  line += text;
  line += "\r\n";
  to_console(line);
}

host::Transfer FileIo::write(OpenFile& file, const char* bytes, std::size_t size) {
  switch (file.backend) {
    case Backend::kScreen:
      // Each text is one print, so the screen's fit rule is met once for it.
      access_.screen->print(std::string_view(bytes, size), false);
      return {size, host::Cause::kNone};
    case Backend::kConsole:
      to_console(std::string_view(bytes, size));
      return {size, host::Cause::kNone};
    case Backend::kKeyboard:
      return {0, host::Cause::kAccessDenied};
    case Backend::kHost:
      break;
  }
  host::Transfer sent = fs_.write(file.handle, bytes, size);
  if (sent.cause == host::Cause::kInterrupted) {
    // A break came while the reader took no more: it rises from here; once
    // the end is under way, what the reader never took is given up.
    checkpoint_slow();
    return {size, host::Cause::kNone};
  }
  return sent;
}

}  // namespace glem2

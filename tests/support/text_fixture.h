#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "host/background_files.h"
#include "screen/cell_screen.h"
#include "support/fake_file_system.h"
#include "support/run_error_testing.h"
#include "support/scripted_keyboard.h"
#include "support/string_sink.h"
#include "text/line_reader.h"
#include "text/line_writer.h"

namespace glem2 {

// The text files over an in-memory host whose current directory is /WORK.
// Blocks for a later write go to a writer without a thread, or, in the
// background, to the real threads of reading ahead and writing behind over
// the in-memory host.
struct TextFixture {
  explicit TextFixture(bool in_background = false)
      : background(in_background ? std::make_unique<host::BackgroundFiles>(fs) : nullptr),
        files(background ? static_cast<host::FileSystem&>(*background) : fs) {
    writer.set_late_writer(background ? static_cast<host::LateWriter*>(background.get()) : &late);
    fs.add_directory("/WORK");
    fs.set_current_directory("/WORK");
    access.screen = &screen;
    access.console = &console;
    access.keyboard = &keyboard;
    access.setting = [this](const char* name) -> std::optional<std::string> {
      auto found = settings.find(name);
      if (found == settings.end()) return std::nullopt;
      return found->second;
    };
  }

  host::FakeFileSystem fs;
  std::unique_ptr<host::BackgroundFiles> background;
  host::FileSystem& files;
  host::FakeLateWriter late{fs};
  FileTable table;
  OpenSteps steps{files, table};
  StringSink console;
  CellScreen screen{80, 25, console};
  ScriptedKeyboard keyboard{""};
  std::map<std::string, std::string> settings;
  DeviceAccess access;
  FileIo io{files, access};
  LineReader reader{steps, io};
  LineWriter writer{steps, io};
};

}  // namespace glem2

#pragma once

#include <gtest/gtest.h>

#include "support/fake_file_system.h"
#include "support/run_error_testing.h"
#include "support/scripted_keyboard.h"
#include "support/string_sink.h"
#include "text/line_reader.h"
#include "text/line_writer.h"

namespace glem2 {

// The text files over an in-memory host whose current directory is /WORK.
struct TextFixture {
  TextFixture() {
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
  FileTable table;
  OpenSteps steps{fs, table};
  StringSink console;
  TextScreen screen{80, 25, console, false};
  ScriptedKeyboard keyboard{""};
  std::map<std::string, std::string> settings;
  DeviceAccess access;
  FileIo io{fs, access};
  LineReader reader{steps, io};
  LineWriter writer{steps, io};
};

}  // namespace glem2

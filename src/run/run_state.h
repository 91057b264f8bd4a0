#pragma once

#include "run/command_tail.h"
#include "run/run_host.h"
#include "screen/text_screen.h"
#include "text/file_table.h"
#include "text/line_reader.h"
#include "text/line_writer.h"

namespace glem2 {

enum class TrapState { kOff, kArmed, kHandling };

// The calling places that a fatal report can name.
namespace place {
inline constexpr int kBlankRow = 0x0C12;
inline constexpr int kCloseFiles = 0x0C13;
inline constexpr int kFinishScreen = 0x0C14;
inline constexpr int kEndRun = 0x0C17;
inline constexpr int kEndAfterReport = 0x0D02;
}  // namespace place

// The files of the run by their numbers.
inline constexpr int kInputFile = 1;
inline constexpr int kOutputFile = 2;

// The last error number of a break, above every numbered error.
inline constexpr int kBreakCode = 0x100;

struct RunState {
  TrapState trap_state = TrapState::kOff;
  int last_error = 0;
  // The error the trap took, kept for the exit status after end_run has
  // cleared the last error number.
  int trapped_error = 0;
  int place = 0;
  ArgumentSlots slots;
  ArgumentSlots typed_slots;  // the same words as typed, for a created file's spelling
  RunSettings settings;
  float warned = 0.0f;
  // The margin's space count: the same for every line, so rounded once, at
  // the first line, where its error belongs.
  int spaces = 0;
  bool spaces_known = false;
  // For the caller: the file the error concerns, as typed, and the reason
  // behind it where its number covers several causes.
  std::string error_file;
  std::string error_reason;
  // The line last read; it stands in the input's block or in raw_storage.
  std::string_view raw_line;
  std::string raw_storage;
};

// Everything the run order works on.
struct RunContext {
  TextScreen& screen;
  FileTable& table;
  LineReader& reader;
  LineWriter& writer;
  RunHost& host;
  RunState state;
};

}  // namespace glem2

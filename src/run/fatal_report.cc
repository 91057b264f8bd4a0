#include "run/fatal_report.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/ascii.h"
#include "base/checkpoint.h"
#include "base/run_error.h"
#include "run/messages.h"

namespace glem2 {
namespace {

constexpr std::string_view kModuleName = "GLEM2   ";

// An input line that runs past the longest text while it holds line feeds
// is, most likely, a file whose lines end in LF alone.
constexpr std::string_view kLineFeedHint =
    "its lines seem to end in LF alone, and glem2 ends a line at CR";

std::string_view input_as_typed(const RunState& st) {
  return st.typed_slots[1];
}

std::string_view output_as_typed(const RunState& st) {
  return st.typed_slots[2].empty() ? kDefaultOutputName : std::string_view(st.typed_slots[2]);
}

// Alike but for case and the kind of slash.
bool names_alike(std::string_view typed, std::string_view built) {
  auto folded = [](char c) { return c == '/' ? '\\' : ascii_upper(c); };
  return std::equal(typed.begin(), typed.end(), built.begin(), built.end(),
                    [&](char a, char b) { return folded(a) == folded(b); });
}

std::string_view file_as_typed(const RunState& st, int number) {
  switch (number) {
    case kInputFile:
      return input_as_typed(st);
    case kOutputFile:
      return output_as_typed(st);
    default:
      return {};
  }
}

std::string hex4(int value) {
  char digits[5];
  std::snprintf(digits, sizeof digits, "%04X", static_cast<unsigned>(value) & 0xFFFFu);
  return digits;
}

void write_report(RunContext& run, int number, int place) {
  run.host.out().write(report_text(number, place));
  // The report went into a file or a pipe; say it where a person sees it.
  if (!run.host.output_is_console()) tell_caller(run, number);
}

// Closes every open file, the highest number first; returns the first
// error number met, or 0.
int close_all_reporting(RunContext& run) {
  int first_error = 0;
  for (;;) {
    try {
      run.writer.close_all();
      return first_error;
    } catch (const RunError& e) {
      // The failed file is closed and freed already, so the closing always
      // comes to an end.
      note_failure(run, e);
      write_report(run, e.number(), place::kEndAfterReport);
      if (first_error == 0) first_error = e.number();
    }
  }
}

void wait_for_key(host::Keyboard& keyboard) {
  // A terminal that has gone away has no key to give.
  for (;;) {
    if (!keyboard.present()) return;
    if (keyboard.read_byte()) return;
    unsigned requests = g_attention.exchange(0);
    if (requests & attention::kBreak) return;
  }
}

}  // namespace

// A name goes to a terminal: its control bytes would act there, retitling
// the window or breaking the line, so they are written as C escapes.
std::string escaped_controls(std::string_view name) {
  std::string shown;
  for (char c : name) {
    auto code = static_cast<unsigned char>(c);
    if (code >= 0x20 && code != 0x7f) {
      shown += c;
    } else if (c == '\n') {
      shown += "\\n";
    } else if (c == '\t') {
      shown += "\\t";
    } else if (c == '\r') {
      shown += "\\r";
    } else {
      char octal[5];
      std::snprintf(octal, sizeof octal, "\\%03o", code);
      shown += octal;
    }
  }
  return shown;
}

std::string report_text(int number, int place) {
  std::string text = "\r\n";
  text += message_text(number);
  text += " in ";
  text += "line ";
  text += "No line number in ";
  text += "module ";
  text += kModuleName;
  text += " at address ";
  text += hex4(kLocationBlock);
  text += ":";
  text += hex4(place);
  text += "\r\n";
  return text;
}

void tell_caller(RunContext& run, int number) {
  const RunState& st = run.state;
  std::string line = "glem2: ";
  if (!st.error_file.empty()) {
    line += escaped_controls(st.error_file);
    line += ": ";
  }
  line += message_text(number);
  if (!st.error_reason.empty()) {
    line += " (";
    line += st.error_reason;
    line += ")";
  }
  line += "\n";
  run.host.err().write(line);
  run.host.err().flush();
}

std::string host_reason(int number, int host_error) {
  switch (number) {
    case err::kDeviceIoError:
    case err::kDiskFull:
    case err::kTooManyFiles:
    case err::kPermissionDenied:
    case err::kPathFileAccessError:
      return host_error != 0 ? std::strerror(host_error) : "";
    default:
      return "";
  }
}

void note_failure(RunContext& run, const RunError& e) {
  RunState& st = run.state;
  st.error_file = file_as_typed(st, e.file());
  st.error_reason = e.reason() != nullptr ? e.reason() : host_reason(e.number(), e.host_error());
  if (e.number() == err::kIllegalFunctionCall && e.file() == kInputFile &&
      st.raw_storage.find('\n') != std::string::npos) {
    st.error_reason = kLineFeedHint;
  }
  // Where the rules of the names made another name of what was typed, a
  // name not found says which one was looked for.
  bool not_found = e.number() == err::kFileNotFound || e.number() == err::kPathNotFound;
  std::string looked = not_found && e.file() != 0 ? run.reader.looked_for(e.file()) : std::string();
  if (!looked.empty() && !names_alike(st.error_file, looked)) {
    if (!st.error_reason.empty()) st.error_reason += "; ";
    st.error_reason += "looked for " + looked;
  }
}

void tell_of_line_feeds(RunContext& run) {
  const RunState& st = run.state;
  if (st.error_reason == kLineFeedHint) return;
  run.host.release_display();
  std::string line = "glem2: ";
  line += escaped_controls(input_as_typed(st));
  line += ": no CR in the input: ";
  line += kLineFeedHint;
  line += "\n";
  run.host.err().write(line);
  run.host.err().flush();
}

void begin_the_end() {
  hold_breaks(true);
}

void key_prompt(RunHost& host) {
  host.out().write("\r\nHit any key to return to system");
  host.out().flush();
  // The old tool paused here by counting steps, not by a clock: a count
  // of 200 rounds of 1000 empty steps, which keys typed in it are
  // discarded after.
  for (int step = 0; step < 200 * 1000; ++step) asm volatile("");
  host::Keyboard* keyboard = host.keyboard();
  if (keyboard != nullptr) {
    keyboard->discard();
    // The break key ends the prompt as any other key does.
    wait_for_key(*keyboard);
  }
  host.out().write("\r\n");
}

void end_after_report(RunContext& run, int status) {
  run.state.trap_state = TrapState::kHandling;
  begin_the_end();
  int failed = close_all_reporting(run);
  if (status == 0) status = failed;
  RunHost& host = run.host;
  if (run.state.last_error != 0 && host.input_is_console() && host.output_is_console()) {
    key_prompt(host);
  }
  host.out().flush();
  if (run.state.last_error == kBreakCode) host.exit_after_break();
  host.exit_process(status);
}

void fatal_report(RunContext& run, int number) {
  begin_the_end();
  run.state.last_error = number;
  run.host.release_display();
  write_report(run, number, run.state.place);
  end_after_report(run, number);
}

void carry_out_break(RunContext& run) {
  begin_the_end();
  if (host::Keyboard* keyboard = run.host.keyboard()) keyboard->discard();
  run.state.last_error = kBreakCode;
  run.host.release_display();
  run.host.out().write("*Break*");
  end_after_report(run, 0);
}

}  // namespace glem2

#pragma once

#include <string>
#include <string_view>

#include "base/run_error.h"
#include "run/run_state.h"

namespace glem2 {

// The block of code that every location of this program lies in.
inline constexpr int kLocationBlock = 0x1F3A;

// The name with its control bytes written as C escapes (\n, \033), for a
// line that a terminal may show.
std::string escaped_controls(std::string_view name);

// The bytes of the report for a numbered error at a calling place.
std::string report_text(int number, int place);

// The report for an error taken while the trap was already handling one;
// ends the process with the error number as status.
[[noreturn]] void fatal_report(RunContext& run, int number);

// Closes the open files, shows the key prompt when it is due, and ends the
// process.
[[noreturn]] void end_after_report(RunContext& run, int status);

// From here on a break no longer raises, and the screen no longer follows
// the blocks written behind: what they would still show comes after the
// end.
void begin_the_end();

// Carries out the break: "*Break*", then the end.
[[noreturn]] void carry_out_break(RunContext& run);

void key_prompt(RunHost& host);

// "glem2: " and the error's message on standard error, for whoever ran it.
// The error line on standard error: the file the error concerns, as typed,
// its message, and the reason behind it where there is one.
void tell_caller(RunContext& run, int number);
// The line on standard error for an input of LF lines, unless the error
// line has said it already.
void tell_of_line_feeds(RunContext& run);
// The host's reason for an error whose number covers several causes, or
// nothing.
std::string host_reason(int number, int host_error);
// Notes the file a failure concerns, as its error names it, and the reason,
// for the error line.
void note_failure(RunContext& run, const RunError& e);

}  // namespace glem2

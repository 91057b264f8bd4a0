#pragma once

#include <optional>
#include <string>

namespace glem2::host {

struct Position {
  int row = 1;
  int column = 1;
};

// A terminal's answer to the cursor question: ESC [ row ; column R.

// Takes the report from the end of what the terminal sent, if it is there.
std::optional<Position> parse_cursor_report(std::string& bytes);

// A terminal's answer to the question of its attributes, ESC [ ? ... c,
// which every terminal of today gives, after any answer asked before it.
// Takes the first one from the bytes; false when there is none.
bool take_attributes_reply(std::string& bytes);

// Drops every whole report and attributes reply from the bytes: one that
// came too late to be taken as an answer is no key, wherever it arrives.
void erase_cursor_reports(std::string& bytes);

}  // namespace glem2::host

#pragma once

#include <string_view>

#include "base/argument_slots.h"
#include "screen/text_screen.h"

namespace glem2 {

void draw_frame(TextScreen& screen, int left, int right, int top, int bottom);

void show_slot_echo(TextScreen& screen, const ArgumentSlots& slots);
void show_work_screen(TextScreen& screen, std::string_view input_name,
                      std::string_view output_name);
// plain: the line is known to hold no code below 32.
void show_raw_line(TextScreen& screen, std::string_view raw, bool plain = false);
// show_raw_line of each line of the run, in turn.
void show_raw_lines(TextScreen& screen, const LineRun& run);
void show_length_warning(TextScreen& screen);
void blank_raw_line_row(TextScreen& screen);
void show_finish_screen(TextScreen& screen);
void show_usage_screen(TextScreen& screen);

}  // namespace glem2

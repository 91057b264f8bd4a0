#include "run/program.h"

#include "base/checkpoint.h"
#include "host/usable_cores.h"
#include "run/fatal_report.h"
#include "run/line_effects.h"
#include "screen/screens.h"
#include "text/clean_line.h"
#include "text/number_value.h"
#include "text/stretch_lines.h"
#include "text/whole_lines.h"

namespace glem2 {
namespace {

// A request is acted on where the file stands: the screen first catches up
// with the blocks written behind.
void file_checkpoint(LineEffects& effects) {
  if (!attention_pending()) return;
  effects.catch_up();
  checkpoint_slow();
}

// What a line does once it is read: it shows, is cleaned, may warn, and
// is written with the margin. What it shows follows the file.
template <bool kWhole>
[[gnu::always_inline]] inline void convert_line(RunContext& run, LineEffects& effects,
                                                const WholeLines::Line& line,
                                                std::size_t first_over) {
  RunState& st = run.state;
  file_checkpoint(effects);
  if constexpr (kWhole) {
    effects.show_whole_line(line.raw, line.codes());
  } else {
    effects.show_raw_line(line.raw, line.plain);
  }
  file_checkpoint(effects);
  if (st.warned == 0.0f) {
    if (line.clean.size() >= first_over) {
      st.warned = 1.0f;
      effects.show_length_warning();
    }
    file_checkpoint(effects);
  }
  if (!st.spaces_known) {
    st.spaces = round_to_integer(st.settings.margin);
    st.spaces_known = true;
  }
  run.writer.write_margin_line(kOutputFile, st.spaces, line.clean, line.plain);
  effects.follow();
  file_checkpoint(effects);
}

// Lines found ahead with their margin go into the output's block many at
// a time, while they fit it: no block is handed over among them, so that
// nothing the screen shows can change between them, and each is shown as
// before its write. The line across the block's end goes alone, shown
// before its write hands the block over. The file is followed, and a
// request acted on, after each group.
void convert_written_lines(RunContext& run, LineEffects& effects, WholeLines& lines,
                           std::size_t first_over) {
  RunState& st = run.state;
  LineWriter::MarginLines out(run.writer, kOutputFile, st.spaces);
  const std::size_t over = st.warned != 0.0f ? static_cast<std::size_t>(-1) : first_over;
  for (;;) {
    file_checkpoint(effects);
    WholeLines::Written written = lines.noted_written(out.spaces(), out.room(), over);
    const bool across = written.lines == 0 && out.takes_lines_across();
    if (across) written = lines.noted_line(out.spaces(), over);
    if (written.lines == 0) return;
    WholeLines::Taken taken = lines.take_noted_run(written.lines);
    run.reader.took_whole_lines(kInputFile, taken.end, taken.last_plain);
    effects.show_whole_lines(taken.run, taken.end);
    if (across) {
      out.put_through(written.bytes);
    } else {
      out.put_lines(written.bytes);
    }
    effects.follow();
  }
}

// The lines that lie whole in an input block go one after the other,
// without a scan of their own; the last may end in the next block, where
// the notes say so.
void convert_block_lines(RunContext& run, LineEffects& effects, std::size_t first_over) {
  WholeLines lines = run.reader.whole_lines(kInputFile);
  WholeLines::Line line;
  for (;;) {
    // A line that does not go into the output's block with the others
    // takes the steps of its own, and hands the block over.
    if (run.state.spaces_known) convert_written_lines(run, effects, lines, first_over);
    if (!lines.next(line)) return;
    run.reader.took_whole_line(kInputFile, line);
    run.state.raw_line = line.raw;
    convert_line<true>(run, effects, line, first_over);
  }
}

// The lines that lie whole in the blocks read, those across a block's end
// among them, go as lines of one block: what they show is kept by the run
// until the blocks are read over.
void convert_whole_lines(RunContext& run, LineEffects& effects, std::size_t first_over) {
  WholeLines::Line line;
  for (;;) {
    convert_block_lines(run, effects, first_over);
    // The notes of the block the reading has come to go on from there.
    if (run.reader.stands_at_notes(kInputFile)) continue;
    if (!run.reader.take_lent_line(kInputFile, line)) break;
    run.state.raw_line = line.raw;
    convert_line<true>(run, effects, line, first_over);
  }
  effects.seal();
}

// The lines of a digested stretch, from where they stand: the raw and the
// written bytes of each, and the run of lines from one to another.
class StretchView {
 public:
  explicit StretchView(const StretchDigest& digest)
      : digest_(digest),
        raw_ends_(digest.raw_ends()),
        out_ends_(digest.out_ends()),
        raw_(digest.raw(0).data()) {}
  std::size_t size() const { return digest_.count(); }
  std::size_t raw_start(std::size_t i) const { return i == 0 ? 0 : raw_ends_[i - 1] + 2; }
  std::size_t out_start(std::size_t i) const { return i == 0 ? 0 : out_ends_[i - 1]; }
  std::size_t out_end(std::size_t i) const { return out_ends_[i]; }
  // The raw line's length, from its entry.
  std::size_t raw_size(std::size_t i) const { return LineRun::size_of(digest_.entries()[i]); }
  LineRun run(std::size_t from, std::size_t to) const {
    return LineRun{raw_ + raw_start(from), reinterpret_cast<const char*>(digest_.entries() + from),
                   to - from, digest_.cells() == nullptr ? nullptr : digest_.cells() + from};
  }
  const char* raw_end_of(std::size_t last) const { return raw_ + raw_ends_[last]; }
  std::string_view out(std::size_t from, std::size_t to) const {
    return digest_.out().substr(out_start(from), out_start(to) - out_start(from));
  }

 private:
  const StretchDigest& digest_;
  const std::uint32_t* raw_ends_;
  const std::uint32_t* out_ends_;
  const char* raw_;
};

// A run of lines shown at once holds no more lines than a run's entries,
// nor more bytes than its record takes besides its header, its count, and
// two bytes of entry and one of cells for each line.
constexpr std::size_t kGroupBytes = host::RecordsBehind::kMostBytes - 16 - 3 * LineRun::kMostLines;

// The lines from the first that go into the output's block with what is
// left of it, as noted lines do, shown first, then written: the line
// across the block's end alone, shown before the write that hands the
// block over. Where the next group starts.
std::size_t convert_stretch_group(LineEffects& effects, LineWriter::MarginLines& out,
                                  const StretchView& lines, std::size_t first) {
  const std::size_t room = out.room();
  const std::size_t first_out = lines.out_start(first);
  // The lines come from another core's cache: they are looked at one
  // after the other, as they lie, which the processor fetches ahead, by
  // their written ends and their entries alone.
  std::size_t end = first;
  std::size_t raw = 0;  // from the first line's start to the next one's
  const std::size_t most = std::min(lines.size(), first + LineRun::kMostLines);
  while (end < most && lines.out_end(end) - first_out <= room &&
         raw + lines.raw_size(end) <= kGroupBytes) {
    raw += lines.raw_size(end) + 2;
    ++end;
  }
  const bool across = end == first;
  if (across) ++end;
  effects.show_whole_lines(lines.run(first, end), lines.raw_end_of(end - 1));
  if (across) {
    out.put_through(lines.out(first, end));
  } else {
    out.put_lines(lines.out(first, end));
  }
  return end;
}

// Where the output takes its blocks without a look at each, the lines go
// many blocks at a time: each line is shown with the count of blocks that
// will have been handed over at its write, as if the lines went one by
// one, then all their bytes go in one put. Nothing meets the screen in
// between, so that no request can find a line shown and not written.
// Where the next chunk starts.
std::size_t convert_stretch_chunk(LineEffects& effects, LineWriter::MarginLines& out,
                                  std::uint64_t handed, const StretchView& lines,
                                  std::size_t first) {
  constexpr std::size_t kChunkBlocks = 128;
  const std::size_t room = out.room();
  const std::size_t block = out.block_size();
  const std::size_t base = lines.out_start(first);
  // The blocks handed over before a line whose bytes start that far on:
  // a block that fills goes once a byte comes after it.
  auto handed_before = [&](std::size_t at) -> std::uint64_t {
    return at > room ? (at - room - 1) / block + 1 : 0;
  };
  const std::size_t chunk_end =
      room > SIZE_MAX - kChunkBlocks * block ? SIZE_MAX : room + kChunkBlocks * block;
  std::size_t end = first;
  while (end < lines.size() && lines.out_start(end) - base <= chunk_end) {
    const std::uint64_t ahead = handed_before(lines.out_start(end) - base);
    const std::size_t block_end = room + ahead * block;
    const std::size_t from = end;
    const std::size_t most = std::min(lines.size(), from + LineRun::kMostLines);
    // The lines that start in the block, the one across its end among them.
    std::size_t raw = 0;  // from the first line's start to the next one's
    do {
      raw += lines.raw_size(end) + 2;
      ++end;
    } while (end < most && lines.out_start(end) - base <= block_end &&
             raw + lines.raw_size(end) <= kGroupBytes);
    effects.show_whole_lines_at(lines.run(from, end), lines.raw_end_of(end - 1), handed + ahead);
  }
  out.put_through(lines.out(first, end));
  return end;
}

// The lines of a digested stretch go into the output in chunks or groups,
// shown as noted lines are; the file is followed, and a request acted on,
// after each.
void convert_stretch(RunContext& run, LineEffects& effects, const StretchDigest& digest) {
  LineWriter::MarginLines out(run.writer, kOutputFile, run.state.spaces);
  const StretchView lines(digest);
  for (std::size_t i = 0; i < lines.size();) {
    file_checkpoint(effects);
    if (out.takes_blocks_ahead()) {
      i = convert_stretch_chunk(effects, out, run.writer.late().handed(), lines, i);
    } else {
      i = convert_stretch_group(effects, out, lines, i);
    }
    effects.follow();
  }
}

// The threads that digest the stretches of a long file, where the cores
// leave room for them beside the run, the printing and the writing; none
// where they do not.
std::size_t stretch_workers() {
  constexpr int kMostWorkers = 6;
  constexpr int kOtherThreads = 4;
  int spare = host::usable_cores() - kOtherThreads;
  return spare < 2 ? 0 : static_cast<std::size_t>(std::min(spare, kMostWorkers));
}

// The lines of the file a stretch at a time, from where the reading
// stands, as long as the stretches give them: how many bytes of lines.
std::uint64_t convert_stretches(RunContext& run, LineEffects& effects, std::uint16_t spaces,
                                std::size_t first_over, std::size_t workers) {
  const std::size_t over = run.state.warned != 0.0f ? static_cast<std::size_t>(-1) : first_over;
  StretchLines* stretches =
      run.reader.read_stretches(kInputFile, spaces, over, workers, run.screen.takes_line_cells());
  if (stretches == nullptr) return 0;
  while (const StretchDigest* digest = stretches->next()) {
    if (digest->count() != 0) convert_stretch(run, effects, *digest);
    // The stretch's bytes go back to be read into again: what it shows is
    // copied first.
    effects.seal();
  }
  std::uint64_t taken = stretches->taken();
  run.reader.end_stretches(kInputFile);
  return taken;
}

// The margin's spaces as the output takes them, for the lines to be
// written ahead with; none where the output takes its lines another way, or
// where the margin cannot be rounded (the first line meets that error).
std::uint16_t margin_ahead(RunContext& run) {
  try {
    LineWriter::MarginLines out(run.writer, kOutputFile,
                                round_to_integer(run.state.settings.margin));
    if (std::optional<std::size_t> spaces = out.spaces())
      return static_cast<std::uint16_t>(*spaces);
  } catch (const RunError&) {
  }
  return WholeLines::Notes::kNoMargin;
}

// Whether the lines may come in stretches: the raw lines are printed apart
// from the run, the output takes whole margin lines into its blocks, or
// any number into NUL, and the margin is known.
bool takes_stretches(RunContext& run, LineEffects& effects, std::uint16_t spaces) {
  if (!effects.shows_apart() || !run.reader.may_read_stretches(kInputFile)) return false;
  if (spaces == WholeLines::Notes::kNoMargin) return false;
  LineWriter::MarginLines out(run.writer, kOutputFile, round_to_integer(run.state.settings.margin));
  return out.takes_lines_across() || out.room() == static_cast<std::size_t>(-1);
}

// The next line the long way: read, cleaned and converted on its own.
void convert_next_line(RunContext& run, LineEffects& effects, std::size_t first_over) {
  RunState& st = run.state;
  st.raw_line = run.reader.read_line(kInputFile, st.raw_storage);
  std::string_view clean = strip_trailing_spaces(strip_leading_spaces(st.raw_line));
  convert_line<false>(run, effects, {st.raw_line, clean, run.reader.last_line_plain(), false},
                      first_over);
}

// One pass of the loop per input line, or per block of whole lines, or
// per run of stretches; it ends only by an error, normally 62 at the end
// of the input.
[[noreturn]] void convert(RunContext& run, LineEffects& effects) {
  RunState& st = run.state;
  // Nothing else waits while the output is written behind the run; where
  // nothing the run writes meets the screen, the raw lines may be printed
  // apart from it.
  bool long_file = run.reader.worth_writing_behind(kInputFile);
  if (long_file) {
    run.writer.allow_late_writes();
    if (run.host.raw_lines_apart() && run.writer.apart_from_screen(kOutputFile)) {
      effects.show_apart();
    }
  }
  effects.defer_runs(run.writer.apart_from_screen(kOutputFile));
  // A long file's lines come a stretch at a time, digested on other cores,
  // where they may; the margin then is known before the first line.
  const std::size_t workers = stretch_workers();
  const std::uint16_t spaces = margin_ahead(run);
  bool stretches = long_file && workers != 0 && takes_stretches(run, effects, spaces);
  if (stretches) {
    st.spaces = round_to_integer(st.settings.margin);
    st.spaces_known = true;
  }
  run.reader.note_whole_lines(kInputFile, spaces);
  // The margin stays as it is for the run: which lengths are over is known
  // once.
  const std::size_t first_over = first_over_length(st.settings.margin);
  for (;;) {
    file_checkpoint(effects);
    if (stretches && run.reader.may_read_stretches(kInputFile)) {
      std::uint64_t taken = convert_stretches(run, effects, spaces, first_over, workers);
      const bool warned = st.warned != 0.0f;
      convert_next_line(run, effects, first_over);
      // The stretches take on again after a line they did not take where
      // they had given a stretch's worth of lines, or it was the warning's.
      stretches = taken >= StretchLines::kStretch || (!warned && st.warned != 0.0f);
      if (!stretches) run.reader.read_in_order(kInputFile);
      continue;
    }
    convert_whole_lines(run, effects, first_over);
    convert_next_line(run, effects, first_over);
  }
}

// The run up to the conversion, or the usage screen; returns only after the
// usage screen.
void main_sequence(RunContext& run, LineEffects& effects, const CommandWords& words) {
  RunState& st = run.state;
  file_checkpoint(effects);
  st.warned = 0.0f;
  file_checkpoint(effects);
  st.slots = words.slots;
  st.typed_slots = words.typed;
  file_checkpoint(effects);
  show_slot_echo(run.screen, st.slots);
  file_checkpoint(effects);
  if (st.slots[1].empty()) {
    show_usage_screen(run.screen);
    return;
  }
  file_checkpoint(effects);
  if (st.slots[2].empty()) st.slots[2] = kDefaultOutputName;
  st.settings.input_name = st.slots[1];
  st.settings.output_name = st.slots[2];
  file_checkpoint(effects);
  st.settings.margin = 0.0f;
  st.settings.margin = to_single(number_value(st.slots[3]));
  file_checkpoint(effects);
  show_work_screen(run.screen, st.settings.input_name, st.settings.output_name);
  file_checkpoint(effects);
  run.reader.set_typed_name(st.typed_slots[1]);
  run.reader.open_for_reading(st.settings.input_name, kInputFile);
  file_checkpoint(effects);
  run.writer.set_typed_name(st.typed_slots[2]);
  run.writer.create_for_writing(st.settings.output_name, kOutputFile);
  convert(run, effects);
}

void finish_path(RunContext& run) {
  RunState& st = run.state;
  try {
    st.place = place::kBlankRow;
    checkpoint();
    blank_raw_line_row(run.screen);
    st.place = place::kCloseFiles;
    checkpoint();
    run.writer.close_files({kInputFile, kOutputFile});
    st.place = place::kFinishScreen;
    checkpoint();
    show_finish_screen(run.screen);
  } catch (const RunError& e) {
    note_failure(run, e);
    fatal_report(run, e.number());
  }
}

[[noreturn]] void end_run(RunContext& run) {
  RunState& st = run.state;
  st.last_error = 0;
  st.trap_state = TrapState::kHandling;
  st.place = place::kEndRun;
  try {
    run.writer.close_all();
  } catch (const RunError& e) {
    note_failure(run, e);
    fatal_report(run, e.number());
  }
  begin_the_end();
  int status = 0;
  if (st.trapped_error != 0 && st.trapped_error != err::kInputPastEnd) {
    // The finish screen looks the same for every error; the caller still
    // learns what went wrong, on the line after the screen's last frame.
    run.host.release_display();
    tell_caller(run, st.trapped_error);
    status = st.trapped_error;
  }
  if (run.reader.read_line_feeds_alone()) tell_of_line_feeds(run);
  run.host.out().flush();
  run.host.exit_process(status);
}

// The error trap: the run goes on to the finish screen.
void trap(RunContext& run, LineEffects& effects, const RunError& e) {
  RunState& st = run.state;
  st.trap_state = TrapState::kHandling;
  int number = e.number();
  note_failure(run, e);
  try {
    run.writer.end_late_writes();
  } catch (const RunError& earlier) {
    // A block written behind failed before this error was met.
    number = earlier.number();
    note_failure(run, earlier);
  }
  // The lines of the block the error stopped in show up to the error.
  effects.seal();
  effects.follow();
  effects.settle();
  st.last_error = number;
  st.trapped_error = number;
}

[[noreturn]] void run_steps(RunContext& run, const CommandWords& words) {
  RunState& st = run.state;
  LineEffects effects(run.screen, run.writer);
  hold_breaks(false);
  try {
    checkpoint();
    st.trap_state = TrapState::kArmed;
    try {
      main_sequence(run, effects, words);
    } catch (const BreakRaised&) {
      // The break is carried out where the file stands; a block written
      // behind that failed before it is met instead.
      effects.catch_up_for_break();
      throw;
    }
  } catch (const RunError& e) {
    trap(run, effects, e);
  }
  if (st.trapped_error != 0) finish_path(run);
  end_run(run);
}

}  // namespace

void run_program(RunContext& run, const CommandWords& words) {
  try {
    run_steps(run, words);
  } catch (const BreakRaised&) {
    carry_out_break(run);
  }
}

}  // namespace glem2

#pragma once

#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "base/checkpoint.h"
#include "host/records_behind.h"
#include "run/held_records.h"
#include "screen/text_screen.h"
#include "text/line_writer.h"

namespace glem2 {

// What each line of the conversion does to the screen (its raw line on the
// bottom row, the over-length warning with its bell), kept until the
// output blocks handed over before it are known to be written. The run
// reads how far the writer has come after each line (the writer looks every
// 32 blocks), at the cap of what is kept, at a request and at the end, and
// the kept effects are shown then. So the screen, and what it sends to
// standard output or a terminal, never runs ahead of the file: when a block
// written behind fails, the screen shows just what a run that wrote each
// block at once would show at that block.
//
// Where the screen allows it, the raw lines are shown apart from the run
// (show_apart): kept in the records that go to be printed (HeldRecords)
// rather than by the run, handed over in order and printed while the run
// goes on. What the run keeps itself comes after all that is held, and
// whatever else meets the screen (the warning, a request, the end) waits
// until everything handed over is printed, so the screen shows what it
// would have shown with each printed in its turn.
class LineEffects : private AttentionGate {
 public:
  LineEffects(TextScreen& screen, LineWriter& writer) : screen_(screen), writer_(writer) {}
  ~LineEffects() override;
  LineEffects(const LineEffects&) = delete;
  LineEffects& operator=(const LineEffects&) = delete;

  // From now on the raw lines are printed apart from the run while nothing
  // is echoed (by the run as before where the host cannot do it). Only for
  // a screen whose raw lines touch nothing but the screen itself, and while
  // nothing else of the run meets the screen but through the effects.
  void show_apart();
  // Whether the raw lines are printed apart from the run.
  bool shows_apart() const { return apart_ != nullptr; }
  // Waits until every raw line handed over is printed; raises what the
  // printing raised.
  void settle();

  void show_raw_line(std::string_view raw, bool plain) {
    seal();
    if (shows_now(writer_.late().handed())) {
      show_now(raw, plain);
      return;
    }
    keep(plain ? Kind::kPlainRawLine : Kind::kRawLine, raw);
  }
  // show_raw_line for a line of an input block whose lines are shown one
  // after the other, each followed by CR LF: the lines are kept a run at a
  // time, and at seal(), which must come before the block's bytes change,
  // shown or copied to be shown later. A run may wait for its seal only
  // where the output goes apart from the screen (defer_runs).
  void show_whole_line(std::string_view raw, Codes codes) {
    std::uint64_t blocks = writer_.late().handed();
    if (run_count_ != 0 && raw.data() == run_end_ + 2 && blocks == run_blocks_ &&
        run_count_ < LineRun::kMostLines && raw.size() <= LineRun::kLengthBits &&
        fits_a_record(raw.data() + raw.size(), 1)) {
      run_end_ = raw.data() + raw.size();
      run_entries_[run_count_++] = LineRun::entry(raw.size(), codes);
      run_has_cells_ = false;
      return;
    }
    seal();
    if (!defer_runs_ && shows_now(blocks)) {
      show_now(raw, codes == Codes::kNone);
      return;
    }
    start_run(raw, codes, blocks);
  }
  // show_whole_line of each line of a run that ends at end, whose lines
  // are no longer than a run's entry holds.
  void show_whole_lines(const LineRun& lines, const char* end) {
    show_whole_lines_at(lines, end, writer_.late().handed());
  }
  // The same for lines written later than they are shown, as long as
  // nothing meets the screen in between: blocks is the count of blocks
  // that will have been handed over when their output is written, at
  // least what has been handed over now. They show when those are written,
  // as if each had been shown just before its write.
  void show_whole_lines_at(const LineRun& lines, const char* end, std::uint64_t blocks) {
    if (run_count_ == 0 || lines.bytes != run_end_ + 2 || blocks != run_blocks_ ||
        run_count_ + lines.count > LineRun::kMostLines || !fits_a_record(end, lines.count)) {
      if (shown_apart(lines, end, blocks)) return;
    }
    std::memcpy(run_entries_ + run_count_, lines.entries, lines.count * sizeof run_entries_[0]);
    if (lines.cells == nullptr) {
      run_has_cells_ = false;
    } else if (run_has_cells_) {
      std::memcpy(run_cells_ + run_count_, lines.cells, lines.count);
    }
    run_count_ += lines.count;
    run_end_ = end;
  }
  // Lines of a block may be shown a run at a time even where nothing
  // waits for the writer: what the output gets never meets the screen.
  void defer_runs(bool defer) { defer_runs_ = defer; }
  // Shows the run of whole lines, or copies it into the effects kept.
  void seal() {
    if (run_count_ != 0) seal_run();
  }
  void show_length_warning();

  // Shows what the blocks known written allow; after a failed block, what
  // came before it, and the rest never. A run of whole lines still open
  // waits for its seal.
  void follow() {
    if ((kept_ != 0 &&
         (writer_.late().written() != applied_ || !writer_.late().writing_behind())) ||
        writer_.late().failure_waits() || (held_ && held_->full_one_ready(written_bound()))) {
      follow_slow();
    }
  }
  // Waits for the blocks written behind, then follows them; raises the
  // error of one that failed.
  void catch_up();
  // As catch_up, unless a break cut the showing short: what was not yet
  // shown then stays unshown.
  void catch_up_for_break();

 private:
  // kRawLines: a run of whole lines, as their count, the entry of each
  // (LineRun), and their bytes as they lay in the block.
  enum class Kind : std::uint8_t { kRawLine, kPlainRawLine, kLengthWarning, kRawLines };
  // The effects kept lie one after the other in one buffer, each a header
  // and its raw line, or its run of whole lines; a group starts where the
  // count of blocks handed over changes, so that a block's worth of lines
  // shares one tag.
  struct Header {
    std::uint32_t length;
    Kind kind;
  };
  // Whether the open run, with more lines that end at end, would still go
  // apart in one record: lines of many blocks that lie together make one
  // run.
  bool fits_a_record(const char* end, std::size_t more) const {
    return sizeof(Header) + (sizeof(std::uint16_t) + 1) * (run_count_ + more) +
               sizeof(std::uint16_t) + static_cast<std::size_t>(end - run_begin_) <=
           host::RecordsBehind::kMostBytes;
  }
  struct Group {
    std::uint64_t blocks;  // handed over when its effects happened
    std::size_t at;        // where its first effect starts in the buffer
  };
  // Beyond this the run waits for the writer rather than keep more: well
  // above what a writer one full ring behind leaves kept.
  static constexpr std::size_t kMostBytes = 1024 * 1024;
  // What has been shown is dropped from the buffer once it is this much.
  static constexpr std::size_t kCompactFrom = 64 * 1024;

  // Whether an effect of the group of blocks may show now: nothing kept
  // waits before it, and the blocks are written.
  bool shows_now(std::uint64_t blocks) const {
    return kept_ == 0 && !holding() && blocks <= writer_.late().written();
  }
  bool holding() const { return held_ && held_->holding(); }
  // The blocks the writer is known to have come to; every one once nothing
  // is written behind, but none past a failed block whose failure has not
  // been taken yet: the file is no longer written behind once a block
  // failed, and what came after the block never shows.
  std::uint64_t written_bound() const {
    if (writer_.late().writing_behind()) return writer_.late().written();
    return writer_.late().waiting_failure().value_or(UINT64_MAX);
  }
  void start_run(std::string_view raw, Codes codes, std::uint64_t blocks);
  // Seals the open run, then shows the lines now where they may be, or
  // opens an empty run for them: whether they were shown.
  bool shown_apart(const LineRun& lines, const char* end, std::uint64_t blocks);
  // Shows a run of lines that ends at end, of the group of blocks, now or
  // held to be printed apart from the run.
  void show_run(const LineRun& run, const char* end, std::uint64_t blocks);
  // In a run record's count: the lines' cells follow their entries.
  static constexpr std::uint16_t kCellsFollow = 0x8000;
  static std::size_t run_record_size(const LineRun& run, const char* end);
  static void write_run_record(char* to, const LineRun& run, const char* end);
  // Of a run that goes to be printed apart, the lines the screen may show,
  // the last first, and the size of its record with those alone.
  struct ShownLines {
    std::size_t count;
    std::size_t size;
    std::uint16_t lines[LineRun::kMostLines];
  };
  void pick_shown_lines(const LineRun& run, const char* end, ShownLines& shown) const;
  static void write_shown_record(char* to, const LineRun& run, const char* end,
                                 const ShownLines& shown);
  void before_requests() override;
  // Room for an effect of size bytes, of the group of blocks, among the
  // records held to be printed apart; none for one the run shows itself:
  // the warning, whose lines come after checkpoints, a line longer than a
  // record, anything echoed. Whatever the run kept itself shows first.
  char* apart_room(Kind kind, std::size_t size, std::uint64_t blocks);
  // Lets the held records of effects whose blocks are all written go, or
  // what came before a failed block; with full_only, the record being
  // filled stays, so that records go full while the run goes on.
  void release_held(std::uint64_t blocks, std::optional<std::uint64_t> failed = std::nullopt,
                    bool full_only = false);
  bool goes_apart(Kind kind, std::size_t size) const;
  // Shows the effects of a record handed over, apart from the run.
  void apply_packed(const char* bytes, std::size_t size);
  // The same on the run's own thread, where what it raises rises.
  void apply_packed_here(const char* bytes, std::size_t size);
  // Shows the effect, by the run or apart from it.
  void apply_here(Kind kind, std::string_view raw);
  void seal_run();
  void apply_run(std::string_view record);
  void follow_slow();
  // catch_up with no run open: waits for the writer and shows all that
  // was kept.
  void catch_up_kept();
  void show_now(std::string_view raw, bool plain);
  void keep(Kind kind, std::string_view raw);
  // Room for an effect of size bytes, kept with the group of blocks.
  char* reserve(std::uint64_t blocks, Kind kind, std::size_t size);
  void apply_through(std::uint64_t blocks);
  void apply(Kind kind, std::string_view raw);
  void forget_kept();
  void compact();

  TextScreen& screen_;
  LineWriter& writer_;
  std::uint64_t applied_ = 0;  // the blocks known written when last shown
  bool cut_short_ = false;     // a break rose while kept effects were shown
  bool defer_runs_ = false;
  std::vector<Group> groups_;
  std::size_t first_group_ = 0;
  std::unique_ptr<char[]> bytes_;
  std::size_t capacity_ = 0;
  std::size_t kept_ = 0;  // bytes of the buffer in use
  std::size_t from_ = 0;  // where the first effect not yet applied starts
  // The run of whole lines kept and not yet copied: where its bytes lie,
  // the blocks handed over when it began, and its lines' entries.
  const char* run_begin_ = nullptr;
  const char* run_end_ = nullptr;
  std::uint64_t run_blocks_ = 0;
  std::size_t run_count_ = 0;
  std::uint16_t run_entries_[LineRun::kMostLines];
  // Each line's cells, while every line of the run came with them.
  std::uint8_t run_cells_[LineRun::kMostLines];
  bool run_has_cells_ = false;
  // The raw lines shown apart from the run, and the first failure there,
  // for the run to raise when it settles.
  std::unique_ptr<host::RecordsBehind> apart_;
  std::unique_ptr<HeldRecords> held_;
  std::exception_ptr apart_failure_;
};

}  // namespace glem2

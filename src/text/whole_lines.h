#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "screen/line_run.h"

namespace glem2 {

// The lines that lie whole at the front of an input block: each ends in
// CR LF, and no NUL, LF, CR or Ctrl-Z comes before its CR. Such a line is
// read, cleaned and written by the same rules as any other; what sets it
// apart is that the block's control codes and spaces are marked once, a bit
// a byte, sixteen bytes at a time where the processor allows, and each
// line's end, the spaces at its edges and its codes are found from the
// marks instead of by a scan for each.
class WholeLines {
 public:
  // The lines are looked for in the first this many bytes of the view.
  static constexpr std::size_t kMostBytes = 512;

  struct Line {
    std::string_view raw;    // the line without its CR LF
    std::string_view clean;  // raw without the spaces at its start and end
    bool plain;              // no code below 32
    bool only_tabs;          // no code below 32 but the tab

    Codes codes() const { return plain ? Codes::kNone : only_tabs ? Codes::kTabs : Codes::kAny; }
  };

  // What next() gives from a block's first byte on, found before the run
  // comes to the block: the first lines, whether there are no more, and,
  // where the margin was known, each line as written with it.
  struct Notes {
    static constexpr std::size_t kMostLines = 63;
    static constexpr std::size_t kMostOut = 2048;
    static constexpr std::uint16_t kNoMargin = 0xFFFF;
    struct Entry {
      std::uint16_t stop;      // where its CR is
      std::uint16_t first;     // where its clean text starts
      std::uint16_t last_end;  // and ends
      std::uint16_t out_end;   // where its written line ends in out
    };
    std::uint16_t count = 0;
    std::uint16_t spaces = kNoMargin;  // the margin of the lines in out
    std::uint16_t longest_clean = 0;   // the longest clean text of a line noted
    bool complete = false;             // no whole line follows the last one noted
                                       // (the last may end past the block)
    Entry entries[kMostLines];
    std::uint16_t runs[kMostLines];  // each line's entry in a LineRun, with its codes
    char out[kMostOut];              // spaces, the clean text and CR LF of each line

    // The noted lines that lie whole in the first size bytes from the
    // block's start: a line noted across its end into bytes not given is
    // left to the long way.
    std::size_t lines_within(std::size_t size) const {
      return count != 0 && entries[count - 1].stop + 2u > size ? count - 1u : count;
    }
  };
  // Notes the lines of a block of size bytes, at most kMostBytes, into note
  // (room for a Notes), with lines written with spaces spaces unless that
  // is kNoMargin; returns the bytes written. The more bytes that follow the
  // block may end its last line, which is noted then.
  static std::size_t note(const char* block, std::size_t size, std::size_t more,
                          std::uint16_t spaces, char* note);

  // Noted lines that come next, as written with a margin of spaces, that
  // take room bytes at most, each with a clean text shorter than over: how
  // many, and their written bytes. None without notes of that margin.
  struct Written {
    std::size_t lines = 0;
    std::string_view bytes;
  };
  Written noted_written(std::optional<std::size_t> spaces, std::size_t room,
                        std::size_t over) const;
  // The next noted line alone, whatever room it takes, where noted_written
  // would give it.
  Written noted_line(std::optional<std::size_t> spaces, std::size_t over) const;
  // The next count noted lines (one at least) at once, as a run of lines
  // to be shown, with where the last one's raw line ends and whether it is
  // plain.
  struct Taken {
    LineRun run;
    const char* end;
    bool last_plain;
  };
  Taken take_noted_run(std::size_t count) {
    const Notes::Entry& last = notes_->entries[noted_ + count - 1];
    Taken taken{{bytes_ + at_, reinterpret_cast<const char*>(notes_->runs + noted_), count},
                bytes_ + last.stop,
                LineRun::codes_of(notes_->runs[noted_ + count - 1]) == Codes::kNone};
    noted_ += count;
    at_ = last.stop + 2u;
    return taken;
  }

  // No lines.
  WholeLines() { mark_rest(); }
  // The lines of [begin, end).
  WholeLines(const char* begin, const char* end);
  // The lines of the block of size bytes from at on, where notes were made
  // of it and at is its start or just after its first noted line: the
  // noted ones first, then as the block would give them.
  WholeLines(const char* block, std::size_t size, std::size_t at, const Notes& notes);

  // The next whole line; false when the next line is not whole in the
  // bytes, or there is none.
  bool next(Line& line);

 private:
  // One word more than the bytes take, for the mark just past the last
  // byte, which every search stops at, and one after it, which a search
  // may read across.
  static constexpr std::size_t kWords = kMostBytes / 64 + 2;

  void mark(std::size_t at, std::uint64_t control, std::uint64_t glyph);
  static bool across(const char* from, const char* block_end, const char* end, Line& line);
  // Whether the lines were noted as written with that margin.
  bool noted_with(std::optional<std::size_t> spaces) const;
  // Where the written noted lines before line end in the notes.
  std::size_t written_end(std::size_t line) const;
  Written written_up_to(std::size_t next) const;
  // Marks the bytes from at_ on, which then count from 0.
  void mark_rest();
  // next() from the marks.
  bool next_marked(Line& line);
  // next() from the notes, where one is left.
  void take_noted(Line& line);
  // The first noted line from the next on whose written line ends past
  // room_end, the notes' lines all shorter than the length that is over;
  // or, for first_over, that ends past it or is over.
  std::size_t first_over_room(std::size_t room_end) const;
  std::size_t first_over(std::size_t room_end, std::size_t over) const;
  // The first marked byte from from on; there is one at size_ at the latest.
  static std::size_t first_marked(const std::uint64_t* words, std::size_t from);
  // The last marked byte before end, where one is known to be.
  static std::size_t last_marked_before(const std::uint64_t* words, std::size_t end);

  const char* bytes_ = nullptr;
  std::size_t at_ = 0;
  std::size_t size_ = 0;
  const Notes* notes_ = nullptr;  // while the lines come from notes
  std::size_t noted_ = 0;         // the next of them
  std::size_t count_ = 0;         // the noted lines that lie in the bytes given
  bool complete_ = false;         // no whole line follows them
  // The marks, set by mark_rest alone: a block whose lines all come from
  // its notes needs none, and would pay for clearing them.
  std::uint64_t control_[kWords];  // the codes below 32
  std::uint64_t glyph_[kWords];    // every byte but the space
};

}  // namespace glem2

#pragma once

#include <string>
#include <string_view>

#include "text/devices.h"
#include "text/file_io.h"
#include "text/open_steps.h"
#include "text/whole_lines.h"

namespace glem2 {

inline constexpr std::size_t kLongestText = 32767;

// The input side of the text files.
class LineReader {
 public:
  LineReader(OpenSteps& steps, FileIo& io) : steps_(steps), io_(io) {}

  // The input name as the user typed it: an entry of that spelling is the
  // one read.
  void set_typed_name(std::string typed) { typed_name_ = std::move(typed); }
  // The name the last open of the number looked for (OpenSteps::looked_for).
  std::string looked_for(int number) const { return steps_.looked_for(number); }
  void open_for_reading(std::string_view name, int number);
  // An ordinary disk file of the host: reading it never waits for anybody.
  bool never_waits(int number);
  // Long enough that writing its copy behind the run pays for a thread.
  bool worth_writing_behind(int number);
  // The next raw line; raises 62 once nothing is left to read. Without a
  // copy where the line lies whole in the block: the view holds until the
  // next read of the file. storage holds the line otherwise, and is reused
  // from call to call.
  std::string_view read_line(int number, std::string& storage);
  // The lines that lie whole in the block from where the reading stands,
  // for a pass over many at once; none where the file is not a plain disk
  // file. The view holds until the next read of the file.
  WholeLines whole_lines(int number);
  // The next line where it lies whole, up to its CR LF, in the blocks
  // read: as read_line would give it, cleaned, without a read; false where
  // it does not, or the file is not a plain disk file. The view holds until
  // the next read of the file, and a line goes on after it as after a line
  // whole_lines gave.
  bool take_lent_line(int number, WholeLines::Line& line);
  // Whether whole_lines would give noted lines from where the reading
  // stands: the start of a block read, or the end of its first noted line,
  // with lines noted after it.
  bool stands_at_notes(int number);
  // Where the host reads the file ahead, its blocks' whole lines are found
  // on the way, and written with a margin of spaces unless that is
  // WholeLines::Notes::kNoMargin; whole_lines gives them as found. Must
  // come before the first read.
  void note_whole_lines(int number, std::uint16_t spaces);
  // Whether the lines of the file may be read a stretch at a time from
  // where the reading stands: an ordinary disk file of the host, not at
  // its end.
  bool may_read_stretches(int number);
  // The lines from where the reading stands, a stretch at a time, with
  // spaces of margin and none at or over the length over, on workers
  // threads, and with counted their cells too; the reading goes on after
  // them at end_stretches. From now on the file is read at its places.
  // None where no memory or thread is to be had for them.
  StretchLines* read_stretches(int number, std::size_t spaces, std::size_t over,
                               std::size_t workers, bool counted = false);
  // The reading goes on from the first line the stretches did not give.
  void end_stretches(int number);
  // The reading goes on from the handle's position again, set to where it
  // stands, and ahead of the run where the host reads ahead.
  void read_in_order(int number);
  // The reading goes on after a line whole_lines gave, as after read_line.
  void took_whole_line(int number, const WholeLines::Line& line) {
    took_whole_lines(number, line.raw.data() + line.raw.size(), line.plain);
  }
  // As took_whole_line of each line of a run that ends at end, the last
  // one plain or not.
  void took_whole_lines(int number, const char* end, bool last_plain) {
    OpenFile& file = steps_.table().get(number);
    file.index = static_cast<std::size_t>(end + 2 - file.data);
    saw_carriage_return_ = true;
    last_line_plain_ = last_plain;
  }
  // Whether the line last read holds no code below 32, so that it can be
  // shown without looking at it again.
  bool last_line_plain() const { return last_line_plain_; }
  // Whether what was read held line feeds and no carriage return at all:
  // most likely a file whose lines end in LF alone.
  bool read_line_feeds_alone() const { return saw_line_feed_ && !saw_carriage_return_; }

 private:
  std::unique_ptr<OpenFile> open_disk_file(const std::string& normalized_name);
  bool take_whole_line(OpenFile& file, std::string_view& line);
  static const WholeLines::Notes* notes_here(const OpenFile& file, std::size_t& start,
                                             std::size_t& at);
  void fill_buffer(OpenFile& file);
  int read_char(OpenFile& file);
  void gather(OpenFile& file, int first, std::string& line);

  OpenSteps& steps_;
  FileIo& io_;
  bool last_line_plain_ = false;
  bool saw_line_feed_ = false;
  bool saw_carriage_return_ = false;
  std::string typed_name_;
};

}  // namespace glem2

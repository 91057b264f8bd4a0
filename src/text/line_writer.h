#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "base/byte_copy.h"
#include "base/run_error.h"
#include "host/late_writer.h"
#include "text/devices.h"
#include "text/file_io.h"
#include "text/late_blocks.h"
#include "text/open_steps.h"

namespace glem2 {

// The output side of the text files.
//
// While late writes are allowed, the blocks of one ordinary disk file are
// handed to the host to be written behind the run. The writer keeps count
// of how far they have come for its caller to read; a block that failed is
// met as at its own write: its place is kept for the caller, then its error
// rises.
class LineWriter {
 public:
  LineWriter(OpenSteps& steps, FileIo& io) : steps_(steps), io_(io) {}

  void create_for_writing(std::string_view name, int number);
  // The output name as the user typed it: a file that has to be created
  // takes that spelling when it names the same file.
  void set_typed_name(std::string typed) { typed_name_ = std::move(typed); }
  void write_spaces(int number, int count);
  void write_text(int number, std::string_view text, bool line_end);
  // One output line: the same bytes and errors as write_spaces(count), an
  // empty write_text and write_text(text, true), one after the other. A
  // plain text is known to hold no code below 32.
  void write_margin_line(int number, int count, std::string_view text, bool plain = false) {
    // Most lines go whole into the block of a disk file, where no block
    // write can fall inside.
    OpenFile* file = steps_.table().find(number);
    // NUL takes its lines without a look.
    if (file != nullptr && file->discards && file->mode == FileMode::kWriting) return;
    if (file != nullptr && file->mode == FileMode::kWriting && file->is_plain_disk()) {
      std::size_t n = spaces_for(*file, count);
      if (n + text.size() + 2 <= file->buffer.size() - file->fill) {
        file->fill +=
            put_margin_line(file->buffer.data() + file->fill, n, text.data(), text.size());
        return;
      }
    }
    write_margin_line_slow(number, count, text, plain);
  }
  // Whole margin lines straight into the block of one file while they fit
  // it, where no block write can fall inside; NUL takes any without a look,
  // and any other file none. A line across the block's end goes in alone.
  class MarginLines {
   public:
    MarginLines(LineWriter& writer, int number, int count) : writer_(writer), number_(number) {
      OpenFile* file = writer.steps_.table().find(number);
      if (file == nullptr || file->mode != FileMode::kWriting) return;
      discards_ = file->discards;
      if (discards_ || file->is_plain_disk()) {
        file_ = file;
        spaces_ = spaces_for(*file, count);
      }
    }
    // The margin's spaces, as the file takes them; none for a file that
    // takes no lines.
    std::optional<std::size_t> spaces() const {
      if (file_ == nullptr) return std::nullopt;
      return spaces_;
    }
    // How many bytes go in.
    std::size_t room() const {
      if (file_ == nullptr) return 0;
      return discards_ ? static_cast<std::size_t>(-1) : file_->buffer.size() - file_->fill;
    }
    // Lines written with the margin, at most room() bytes.
    void put_lines(std::string_view bytes) {
      if (discards_ || bytes.empty()) return;
      std::memcpy(file_->buffer.data() + file_->fill, bytes.data(), bytes.size());
      file_->fill += bytes.size();
    }
    // The size of the file's blocks.
    std::size_t block_size() const { return file_ == nullptr ? 0 : file_->buffer.size(); }
    // Whether the file takes lines without a look at each block: NUL, or a
    // file whose blocks are written behind the run already, where a block
    // that fails comes back later, as a failure of its own place.
    bool takes_blocks_ahead() const {
      if (discards_) return true;
      return file_ != nullptr && writer_.late().number() == number_ && writer_.late().handed() != 0;
    }
    // Whether a line that does not fit the room may go in by put_through.
    bool takes_lines_across() const {
      return file_ != nullptr && !discards_ && file_->width >= kDiskWidth;
    }
    // Lines written with the margin, any number of bytes, one across the
    // block's end among them: the same bytes and errors as
    // write_margin_line of each, every block handed over where those would
    // hand it over.
    void put_through(std::string_view bytes) try {
      if (discards_) return;
      writer_.put(number_, *file_, bytes);
    } catch (RunError& e) {
      e.concern(number_);
      throw;
    }

   private:
    LineWriter& writer_;
    int number_;
    OpenFile* file_ = nullptr;
    std::size_t spaces_ = 0;
    bool discards_ = false;
  };

  // Closes the files of the list, the last number first.
  void close_files(std::initializer_list<int> numbers);
  // Closes one file with its buffer written out; an unbound number is no
  // error.
  void close_file(int number);
  // Closes every open file, the highest number first. A failure raises its
  // error once its own file is closed; the others stay open.
  void close_all();

  // Whether the file's bytes go where nothing the screen shows does: NUL,
  // or an ordinary disk file of the host.
  bool apart_from_screen(int number);

  void allow_late_writes() { late_.allow(); }
  // What takes the blocks to be written behind the run; without one, every
  // block is written at once.
  void set_late_writer(host::LateWriter* late_writer) { late_.set_writer(late_writer); }
  // How far the blocks written behind have come, for the run to follow.
  LateBlocks& late() { return late_; }
  const LateBlocks& late() const { return late_; }
  // Waits for the blocks written behind; raises the error of one that
  // failed.
  void wait_for_late_writes();
  // As wait_for_late_writes; every later block is written at once.
  void end_late_writes();

 private:
  OpenFile& writable(int number);
  static std::size_t spaces_for(const OpenFile& file, int count) {
    int spaces = count <= 0 ? 0 : count < file.width ? count : count % file.width;
    return static_cast<std::size_t>(spaces);
  }
  // A plain disk file that is an ordinary file of the host.
  bool is_ordinary_disk(const OpenFile& file) {
    return file.is_plain_disk() && steps_.fs().is_ordinary_file(file.handle);
  }
  void write_margin_line_slow(int number, int count, std::string_view text, bool plain);
  std::unique_ptr<OpenFile> open_disk_file(const std::string& normalized_name);
  void check_not_open(const std::string& normalized_name, const HostTarget& target);
  void put(int number, OpenFile& file, std::string_view bytes);
  void block_write(int number, OpenFile& file) { block_write(number, file, file.buffer.data()); }
  // The same for a full block that lies elsewhere, with the buffer empty.
  void block_write(int number, OpenFile& file, const char* bytes);
  void check_sent(int number, OpenFile& file, std::size_t held, host::Transfer sent);
  // A block of size bytes, or count full blocks that lie one after the
  // other, handed over where the file is written behind: how many went, as
  // block_write of each in turn would have handed them over.
  std::size_t hand_over_late(int number, OpenFile& file, const char* bytes, std::size_t size,
                             std::size_t count = 1);
  void check_late(bool wait);
  void write_line_end(int number, OpenFile& file);
  void send_to_device(int number, OpenFile& file, std::string_view bytes);
  int column_of(const OpenFile& file) const;

  std::string created_path(const std::string& normalized_name, const std::string& path) const;

  OpenSteps& steps_;
  FileIo& io_;
  std::string typed_name_;

  LateBlocks late_;
};

}  // namespace glem2

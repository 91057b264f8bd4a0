#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <utility>

#include "host/late_writer.h"
#include "text/devices.h"
#include "text/file_io.h"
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
  void write_margin_line(int number, int count, std::string_view text, bool plain = false);
  // Closes the files of the list, the last number first.
  void close_files(std::initializer_list<int> numbers);
  // Closes one file with its buffer written out; an unbound number is no
  // error.
  void close_file(int number);
  // Closes every open file, the highest number first. A failure raises its
  // error once its own file is closed; the others stay open.
  void close_all();

  void allow_late_writes() { late_allowed_ = true; }
  // What takes the blocks to be written behind the run; without one, every
  // block is written at once.
  void set_late_writer(host::LateWriter* late_writer) { late_writer_ = late_writer; }
  // How many blocks have been handed over to be written behind, counted
  // from 0 for the file written behind now; 0 while none is.
  std::uint64_t late_blocks() const { return late_blocks_; }
  // Of them, how many are known written.
  std::uint64_t late_written() const { return late_written_; }
  // Whether a file is written behind now; when none is, every block handed
  // over is written or has failed.
  bool writing_behind() const { return late_number_ != 0; }
  // The place of the block written behind that failed, once, after its
  // error has risen: every block before it was written.
  std::optional<std::uint64_t> take_late_failure() {
    return std::exchange(late_failure_, std::nullopt);
  }
  bool late_failure_waits() const { return late_failure_.has_value(); }
  // Waits for the blocks written behind; raises the error of one that
  // failed.
  void wait_for_late_writes();
  // As wait_for_late_writes; every later block is written at once.
  void end_late_writes();

 private:
  OpenFile& writable(int number);
  static std::size_t spaces_for(const OpenFile& file, int count);
  std::unique_ptr<OpenFile> open_disk_file(const std::string& normalized_name);
  void check_not_open(const std::string& normalized_name, const HostTarget& target);
  void put(int number, OpenFile& file, std::string_view bytes);
  void block_write(int number, OpenFile& file);
  void check_sent(int number, OpenFile& file, std::size_t held, host::Transfer sent);
  bool may_write_late(int number, OpenFile& file);
  bool hand_over_late(int number, OpenFile& file, std::size_t held);
  void check_late(bool wait);
  void meet_late_failure(OpenFile& file, const host::LateWrites& late);
  void forget_late_file();
  void write_line_end(int number, OpenFile& file);
  void send_to_device(int number, OpenFile& file, std::string_view bytes);
  int column_of(const OpenFile& file) const;

  std::string created_path(const std::string& normalized_name, const std::string& path) const;

  OpenSteps& steps_;
  FileIo& io_;
  std::string typed_name_;

  bool late_allowed_ = false;
  host::LateWriter* late_writer_ = nullptr;
  int late_number_ = 0;  // the file written behind, 0 while none is
  std::uint64_t late_blocks_ = 0;
  std::uint64_t late_written_ = 0;  // of them, known written
  std::optional<std::uint64_t> late_failure_;
};

}  // namespace glem2

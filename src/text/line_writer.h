#pragma once

#include <initializer_list>
#include <string_view>

#include "text/devices.h"
#include "text/open_steps.h"

namespace glem2 {

// The output side of the text files.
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
  // empty write_text and write_text(text, true), one after the other.
  void write_margin_line(int number, int count, std::string_view text);
  // Closes the files of the list, the last number first.
  void close_files(std::initializer_list<int> numbers);
  // Closes one file with its buffer written out; an unbound number is no
  // error.
  void close_file(int number);
  // Closes every open file, the highest number first. A failure raises its
  // error once its own file is closed; the others stay open.
  void close_all();

 private:
  OpenFile& writable(int number);
  static std::size_t spaces_for(const OpenFile& file, int count);
  std::unique_ptr<OpenFile> open_disk_file(const std::string& normalized_name);
  void check_not_open(const std::string& normalized_name, const HostTarget& target);
  void put(int number, OpenFile& file, std::string_view bytes);
  void block_write(int number, OpenFile& file);
  void write_line_end(int number, OpenFile& file);
  int column_of(const OpenFile& file) const;

  std::string created_path(const std::string& normalized_name, const std::string& path) const;

  OpenSteps& steps_;
  FileIo& io_;
  std::string typed_name_;
};

}  // namespace glem2

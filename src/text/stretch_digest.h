#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "screen/line_run.h"

namespace glem2 {

// The lines at the front of a stretch of input that go through the rules
// the same way wherever they lie, made ready in one go on whatever core
// takes the stretch: each whole within a window of the block's size (it
// ends in CR LF, and nothing that ends a line comes before its CR), with
// no code but tabs, and its clean text shorter than the length that is
// over. Their written lines, each with the margin's spaces, lie one after
// the other in out(); their raw lines, as a stream shows them from its
// first column, in stream(). Where the stream stands at another column,
// shown_from() places again only the lines before the two meet.
//
// Each line's figures lie in arrays of their own, each no wider than it
// must be: the worker that digests a stretch writes them, and the run reads
// them from that worker's cache.
class StretchDigest {
 public:
  // Digests the lines that start from begin on and before stop, up to the
  // first that is not for it, reading no byte from end on (a stretch of
  // less than 4 GiB, as its offsets count); written with
  // spaces spaces of margin, and none of them over when its clean text is
  // over bytes or more. Without placed, the stream's bytes are left out:
  // stream() is empty.
  // Without counted, so are the lines' cells: cells() is empty.
  void digest(const char* begin, const char* stop, const char* end, std::size_t spaces,
              std::size_t over, bool placed = true, bool counted = true);

  // The input bytes the lines take, CR LF and all: the next line, if any,
  // starts there.
  std::size_t taken() const { return taken_; }
  // The lines digested.
  std::size_t count() const { return entries_.size(); }
  std::string_view out() const { return {out_.get(), out_size_}; }
  std::string_view stream() const { return {stream_.get(), stream_size_}; }
  // The raw line of a line digested, without its CR LF.
  std::string_view raw(std::size_t line) const;
  // Each line's entry of a run of lines (LineRun), and its cells (none
  // where not counted).
  const std::uint16_t* entries() const { return entries_.data(); }
  // Where each line's CR is, from the stretch's start, and where its
  // written line ends in out().
  const std::uint32_t* raw_ends() const { return raw_ends_.data(); }
  const std::uint32_t* out_ends() const { return out_ends_.data(); }
  const std::uint8_t* cells() const { return cells_.empty() ? nullptr : cells_.data(); }

  // The stream's bytes of the lines when the stream stands at column
  // before them: fixed takes those placed again, until a line ends at the
  // column the digest came to; stream() from `from` on holds the rest.
  struct Shown {
    std::size_t from;
    std::uint8_t column;  // after the last line
  };
  Shown shown_from(std::uint8_t column, std::string& fixed) const;

 private:
  // Room for a window's lines to be put, with spaces spaces each.
  void make_room(std::size_t spaces, bool placed);
  static void grow(std::unique_ptr<char[]>& bytes, std::size_t& capacity, std::size_t used,
                   std::size_t need);

  const char* begin_ = nullptr;
  std::size_t taken_ = 0;
  std::vector<std::uint16_t> entries_;
  std::vector<std::uint32_t> raw_ends_;
  std::vector<std::uint32_t> out_ends_;
  // Where placed: where each line's shown bytes end in stream(), and the
  // stream's 8-bit column after it.
  std::vector<std::uint32_t> stream_ends_;
  std::vector<std::uint8_t> columns_;
  std::vector<std::uint8_t> cells_;
  std::unique_ptr<char[]> out_;
  std::size_t out_capacity_ = 0;
  std::size_t out_size_ = 0;
  std::unique_ptr<char[]> stream_;
  std::size_t stream_capacity_ = 0;
  std::size_t stream_size_ = 0;
};

}  // namespace glem2

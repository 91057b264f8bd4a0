/*
 * Keeps a file system in memory so that host code can run against chosen contents and failures.
 * Nodes are held by full path, links map one path to another, and an open handle stores a resolved
 * path and a position; transfers look the node up again by that path. Failures come from tables
 * keyed by path, from a numbered write block and from the room left on the medium. The mutex is
 * recursive because locked methods call one another. The late writer queues blocks per handle and
 * passes them to write, at hand-over or when asked to wait.
 */
#include "support/fake_file_system.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "base/ascii.h"

namespace glem2::host {
namespace {

// Cuts off the last name: "/a/b" gives "/a", while "/a" and "/" both give "/". A path without a
// slash comes back unchanged.
std::string parent_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool equal_folded(const std::string& a, const std::string& b) {
  // The sizes must match first, because std::equal reads as many characters of b as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return ascii_upper(x) == ascii_upper(y);
         });
}

template <typename Map>
Cause injected(const Map& failures, const std::string& path) {
  auto found = failures.find(path);
  return found == failures.end() ? Cause::kNone : found->second;
}

}  // namespace

FakeFileSystem::FakeFileSystem() {
  // The root has to exist from the start, as open and create look up the parent of a path such as
  // "/a".
  nodes_["/"] = Node{EntryType::kDirectory, "", next_inode_++};
}

void FakeFileSystem::add_directory(const std::string& path) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  nodes_[path] = Node{EntryType::kDirectory, "", next_inode_++};
}

// Replaces a node already at the path and gives it a new inode; handles open on that path go on
// with the new node. Parent directories are not added.
void FakeFileSystem::add_file(const std::string& path, std::string content) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  nodes_[path] = Node{EntryType::kFile, std::move(content), next_inode_++};
}

void FakeFileSystem::add_char_device(const std::string& path, std::string content) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  nodes_[path] = Node{EntryType::kCharDevice, std::move(content), next_inode_++};
}

void FakeFileSystem::add_link(const std::string& path, const std::string& target) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  links_[path] = target;
}

// Follows a single link: the target of a link to a link is not resolved further. The caller holds
// the mutex.
std::string FakeFileSystem::resolve_link(const std::string& path) const {
  auto link = links_.find(path);
  return link == links_.end() ? path : link->second;
}

// Throws std::out_of_range when the path has no node. The reference is to the live string, so
// later writes show through it.
const std::string& FakeFileSystem::content(const std::string& path) const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return nodes_.at(resolve_link(path)).content;
}

// An exact name wins; otherwise case is ignored and the smallest match in byte order is taken,
// whatever order the maps are walked in. With "In.txt" and "in.txt" present, "IN.TXT" finds
// "In.txt".
std::optional<std::string> FakeFileSystem::find_entry(const std::string& directory,
                                                      const std::string& name) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  std::string exact = directory == "/" ? "/" + name : directory + "/" + name;
  if (nodes_.count(exact) != 0 || links_.count(exact) != 0) return name;
  std::optional<std::string> found;
  auto consider = [&](const std::string& path) {
    // The root is its own parent by parent_of, so it must be skipped or it would be an entry of
    // itself.
    if (path == "/" || parent_of(path) != directory) return;
    std::string entry = path.substr(path.rfind('/') + 1);
    if (equal_folded(entry, name) && (!found || entry < *found)) found = entry;
  };
  for (const auto& [path, node] : nodes_) consider(path);
  for (const auto& [path, target] : links_) consider(path);
  return found;
}

EntryType FakeFileSystem::entry_type(const std::string& path) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  auto node = nodes_.find(resolve_link(path));
  // A link whose target has no node counts as missing here, though find_entry still finds its
  // name.
  return node == nodes_.end() ? EntryType::kMissing : node->second.type;
}

std::optional<FileIdentity> FakeFileSystem::identity(const std::string& path) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  auto node = nodes_.find(resolve_link(path));
  if (node == nodes_.end()) return std::nullopt;
  // The first number is the same for every node, so the inode alone tells files apart; a link
  // shares the identity of its target.
  return FileIdentity{1, node->second.inode};
}

Opened FakeFileSystem::open(const std::string& path, bool writing) {
  // Looked up by the path as given, before links are resolved. Failures of read, write, truncate
  // and close go by the resolved path kept in the handle.
  if (Cause cause = injected(fail_open, path); cause != Cause::kNone) return {-1, cause};
  std::string real = resolve_link(path);
  auto node = nodes_.find(real);
  if (node == nodes_.end()) {
    return {-1, nodes_.count(parent_of(real)) ? Cause::kNotFound : Cause::kPathNotFound};
  }
  if (node->second.type == EntryType::kDirectory) return {-1, Cause::kAccessDenied};
  int handle = next_handle_++;
  handles_[handle] = Handle{real, writing, 0, false};
  return {handle, Cause::kNone};
}

Opened FakeFileSystem::open_read(const std::string& path) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return open(path, false);
}
Opened FakeFileSystem::open_write(const std::string& path, bool append) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  Opened opened = open(path, true);
  // The position is moved to the end once, at opening; later writes follow the position, not the
  // end. Without append, writing starts at 0 over the old content, which open does not cut.
  if (append && opened.handle >= 0) {
    handles_[opened.handle].position = nodes_.at(handles_[opened.handle].path).content.size();
  }
  return opened;
}

Cause FakeFileSystem::create(const std::string& path) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (Cause cause = injected(fail_create, path); cause != Cause::kNone) return cause;
  if (nodes_.count(parent_of(path)) == 0) return Cause::kPathNotFound;
  // A vanishing path reports success but gets no node, so opening a new one afterwards gives
  // kNotFound. Otherwise an existing file is replaced by an empty one.
  if (vanish_after_create.count(path) == 0) add_file(path, "");
  return Cause::kNone;
}

FakeFileSystem::Node* FakeFileSystem::node_of(int handle) {
  auto open_handle = handles_.find(handle);
  if (open_handle == handles_.end()) throw std::logic_error("fake host: unknown handle");
  return &nodes_.at(open_handle->second.path);
}

Transfer FakeFileSystem::read(int handle, char* bytes, std::size_t size) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  Handle& h = handles_.at(handle);
  if (Cause cause = injected(fail_read, h.path); cause != Cause::kNone) return {0, cause};
  const std::string& content = node_of(handle)->content;
  std::size_t limit = size;
  if (!read_sizes.empty()) {
    // The sizes are used in turn over the reads of all handles: {1, 4} caps them at 1, 4, 1, 4
    // bytes. A zero is raised to 1, since a count of 0 would look like the end of the file.
    limit = std::min(size, std::max<std::size_t>(1, read_sizes[read_calls_++ % read_sizes.size()]));
  }
  std::size_t count = std::min(limit, content.size() - std::min(content.size(), h.position));
  std::memcpy(bytes, content.data() + h.position, count);
  h.position += count;
  return {count, Cause::kNone};
}

Transfer FakeFileSystem::read_at(int handle, char* bytes, std::size_t size, std::uint64_t offset) {
  // The hook runs before the lock is taken, so it may block while other threads use the file
  // system.
  if (on_read_at) on_read_at(offset);
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  Handle& h = handles_.at(handle);
  if (Cause cause = injected(fail_read, h.path); cause != Cause::kNone) return {0, cause};
  const std::string& content = node_of(handle)->content;
  // The minimum is taken in 64 bits before narrowing, so an offset past the end becomes the end
  // and gives a count of 0.
  std::size_t from = static_cast<std::size_t>(std::min<std::uint64_t>(offset, content.size()));
  std::size_t count = std::min(size, content.size() - from);
  std::memcpy(bytes, content.data() + from, count);
  return {count, Cause::kNone};
}

Cause FakeFileSystem::seek(int handle, std::uint64_t offset) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  handles_.at(handle).position = static_cast<std::size_t>(offset);
  return Cause::kNone;
}

Transfer FakeFileSystem::write(int handle, const char* bytes, std::size_t size) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  ++writes;
  Handle& h = handles_.at(handle);
  // The failing write is counted in blocks, so that one call for many
  // blocks fails where the call for that block alone would.
  std::size_t blocks = (size + kBlock - 1) / kBlock;
  std::size_t first = blocks_written_ + 1;
  blocks_written_ += blocks;
  std::size_t before = size;
  Cause failed = Cause::kNone;
  // With failing_write 3 and a call covering blocks 2 to 5, first is 2 and one block is stored
  // before the cause is returned. A value below 1 turns this off.
  if (failing_write >= 1 && static_cast<std::size_t>(failing_write) >= first &&
      static_cast<std::size_t>(failing_write) < first + blocks) {
    before = (static_cast<std::size_t>(failing_write) - first) * kBlock;
    failed = failing_write_cause;
  }
  if (Cause cause = injected(fail_write, h.path); cause != Cause::kNone) return {0, cause};
  Node* node = node_of(handle);
  // Only ordinary files use up room. When it runs out the count is short and the cause stays
  // kNone, as the failing block was not reached.
  std::size_t count = node->type == EntryType::kFile ? std::min(before, medium_room) : before;
  if (node->type == EntryType::kFile) medium_room -= count;
  // Overwrites in place and grows the string where the bytes run past its end. The position must
  // not lie beyond the content, or replace throws.
  node->content.replace(h.position, count, bytes, count);
  h.position += count;
  return {count, count < before ? Cause::kNone : failed};
}

Cause FakeFileSystem::truncate(int handle) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  ++truncations;
  Handle& h = handles_.at(handle);
  if (Cause cause = injected(fail_truncate, h.path); cause != Cause::kNone) return cause;
  // Cuts at the handle's position, not at zero; a position beyond the end, which seek allows,
  // fills up with zero bytes.
  node_of(handle)->content.resize(h.position);
  return Cause::kNone;
}

bool FakeFileSystem::is_ordinary_file(int handle) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return node_of(handle)->type == EntryType::kFile;
}

Cause FakeFileSystem::close(int handle) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // The path is copied because erase destroys the handle. The handle is gone even when a failure
  // is returned.
  std::string path = handles_.at(handle).path;
  handles_.erase(handle);
  return injected(fail_close, path);
}

bool FakeFileSystem::is_char_device(int handle) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return node_of(handle)->type == EntryType::kCharDevice;
}

FileIdentity FakeFileSystem::handle_identity(int handle) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return FileIdentity{1, node_of(handle)->inode};
}

Cause FakeFileSystem::set_raw(int handle) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  ++set_raw_calls;
  handles_.at(handle).raw = true;
  return fail_set_raw;
}

Cause FakeFileSystem::configure_serial(int, const SerialSettings&) {
  return Cause::kNone;
}

// False means the block was not taken and the caller still has to write it. After a failed write,
// blocks are still accepted and counted but dropped, so the failure shows only in late_writes.
bool FakeLateWriter::write_later(int handle, const char* bytes, std::size_t size) {
  if (refused || !fs_.is_ordinary_file(handle)) return false;
  ++hand_overs;
  Late& late = late_[handle];
  if (!late.state.failed) late.waiting.emplace_back(bytes, size);
  if (at_once) write_waiting(handle, late);
  if (on_hand_over) on_hand_over();
  return true;
}

void FakeLateWriter::write_waiting(int handle, Late& late) {
  for (; !late.waiting.empty(); late.waiting.pop_front()) {
    const std::string& block = late.waiting.front();
    Transfer sent = fs_.write(handle, block.data(), block.size());
    // A short count is a failure even with kNone, which is how a full medium shows itself.
    if (sent.cause != Cause::kNone || sent.count < block.size()) {
      late.state.failed = true;
      // The index counts from 0: after two written blocks a failure of the third gives 2. The size
      // is read before clear, which destroys the block.
      late.state.failed_block = late.state.written;
      late.state.size = block.size();
      late.state.sent = sent;
      late.waiting.clear();
      return;
    }
    ++late.state.written;
  }
}

LateWrites FakeLateWriter::late_writes(int handle, bool wait) {
  auto late = late_.find(handle);
  if (late == late_.end()) return {};
  // Waiting means writing the queue here, in the caller's thread; without it only the state so far
  // is returned.
  if (wait) write_waiting(handle, late->second);
  return late->second.state;
}

}  // namespace glem2::host

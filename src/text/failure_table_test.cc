// Every row of the failure tables of reading and writing, made to happen
// through the in-memory host, with the error number and the state of the
// file afterwards.
#include <gtest/gtest.h>

#include "support/param_names.h"
#include "support/read_line.h"
#include "support/text_fixture.h"

namespace glem2 {
namespace {

using host::Cause;

// The steps of a file's life at which a row makes the host fail. provoke picks its setup by them,
// and the test picks the file number by them: 1 for the two reading stages, 2 for the others.
enum class Stage { kOpenRead, kRead, kCreate, kWrite, kClose };
// Where the numbered file stands after the error. kNotBound and kClosed both mean that the table
// has no entry for the number; kClosed also demands that no handle stays open on the host.
enum class After { kNotBound, kOpen, kClosed };

// One failure: where it happens, what the host reports, and the error number and file state that
// must follow.
struct Row {
  std::string table_row;
  Stage stage;
  Cause cause;
  // Puts a character device at the path in place of a disk file. The same cause can then give
  // another error: kAccessDenied on a read gives 75 for a file and 57 for a device.
  bool char_device;
  // Besides being the expected result, this picks the setup of the two creating rows whose cause
  // is kNone: 55 has the file opened first, 53 makes it vanish.
  int error;
  After after;
  std::string holds;  // what the output file holds afterwards, where it matters
};

// GoogleTest finds this by argument lookup when it prints a parameter, so a failing row shows its
// table text and not the raw bytes of the struct.
void PrintTo(const Row& row, std::ostream* out) {
  *out << row.table_row;
}

// Writes enough to make a block go out (or, on a device, a byte).
void write_some(TextFixture& t) {
  for (int i = 0; i < 6; ++i) t.writer.write_text(2, std::string(98, 'x'), true);
}

// Sets up the row's failure and returns the error number of the step under test. Only that step
// runs inside error_of; an error raised by the preparation would escape and fail the test rather
// than pass for the expected one.
int provoke(TextFixture& t, const Row& row) {
  const std::string path = "/WORK/F.TXT";
  // Creating starts without a file unless the row is about an existing one: locked, refused, or
  // already open (55). The other stages find a file of one line, or a device.
  if (row.char_device) {
    t.fs.add_char_device(path);
  } else if (row.stage != Stage::kCreate || row.cause == Cause::kLocked ||
             row.cause == Cause::kAccessDenied || row.error == 55) {
    t.fs.add_file(path, row.stage == Stage::kCreate ? "old" : "line\r\n");
  }
  switch (row.stage) {
    case Stage::kOpenRead:
      // A missing directory needs no injected failure: the name itself leads into a folder that
      // was never added.
      if (row.cause == Cause::kPathNotFound) {
        return error_of([&] { t.reader.open_for_reading("NODIR\\F.TXT", 1); });
      }
      t.fs.fail_open[path] = row.cause;
      return error_of([&] { t.reader.open_for_reading("F.TXT", 1); });
    case Stage::kRead:
      t.reader.open_for_reading("F.TXT", 1);
      // The file holds a single line, so the first read takes it and the second meets the end,
      // which must give 62.
      if (row.cause == Cause::kNone) {
        read_line(t.reader, 1);
        if (!row.char_device) return error_of([&] { read_line(t.reader, 1); });
      }
      // Armed only after the open, so that the open succeeds and the failure falls on the read;
      // the file must still be bound afterwards.
      t.fs.fail_read[path] = row.cause;
      return error_of([&] { read_line(t.reader, 1); });
    case Stage::kCreate:
      if (row.cause == Cause::kPathNotFound) {
        return error_of([&] { t.writer.create_for_writing("NODIR\\F.TXT", 2); });
      }
      // Number 1 holds the file open for reading while number 2 tries to create it.
      if (row.error == 55) {
        t.reader.open_for_reading("F.TXT", 1);
      } else if (row.error == 53) {
        t.fs.vanish_after_create.insert(path);
      } else if (t.fs.exists(path)) {
        // An existing file has to fail at its opening and a new one at its creation, so the cause
        // goes where this row's attempt will meet it.
        t.fs.fail_open[path] = row.cause;
      } else {
        t.fs.fail_create[path] = row.cause;
      }
      return error_of([&] { t.writer.create_for_writing("F.TXT", 2); });
    case Stage::kWrite:
    case Stage::kClose:
      // The file is created before any failure is armed, so the error can come only from the
      // writing or the closing below.
      t.writer.create_for_writing("F.TXT", 2);
      if (row.cause == Cause::kMediumFull) {
        // With 100 bytes of room the first 98 characters still reach the medium, which the row's
        // holds text checks; with none, even the short text left for the close cannot go out.
        t.fs.medium_room = row.stage == Stage::kWrite ? 100 : 0;
      } else {
        t.fs.fail_write[path] = row.cause;
      }
      if (row.stage == Stage::kWrite) return error_of([&] { write_some(t); });
      // This text is too short to send a block by itself, so it waits in the buffer until the
      // close has to write it and meets the failure there.
      t.writer.write_text(2, "partial", false);
      return error_of([&] { t.writer.close_files({1, 2}); });
  }
  return 0;
}

class FailureTables : public testing::TestWithParam<Row> {};

// Each row gets a fixture of its own, so armed failures and open files do not carry over to the
// next one.
TEST_P(FailureTables, GiveTheirErrorAndLeaveTheFileAsSaid) {
  const Row& row = GetParam();
  TextFixture t;
  EXPECT_EQ(provoke(t, row), row.error) << row.table_row;
  int number = row.stage == Stage::kOpenRead || row.stage == Stage::kRead ? 1 : 2;
  if (row.stage == Stage::kCreate && row.error == 55) number = 2;
  switch (row.after) {
    case After::kNotBound:
      EXPECT_EQ(t.table.find(number), nullptr) << row.table_row;
      break;
    case After::kOpen:
      EXPECT_NE(t.table.find(number), nullptr) << row.table_row;
      break;
    // Handles are counted only here. They could not be counted for kNotBound as a whole, because
    // in the row expecting 55 number 1 still has the file open.
    case After::kClosed:
      EXPECT_EQ(t.table.find(number), nullptr) << row.table_row;
      EXPECT_EQ(t.fs.open_handles(), 0) << row.table_row;
      break;
  }
  // An empty holds skips the check. Otherwise only the beginning is compared, so whatever follows
  // the 98 characters in the medium-full row does not matter, while "old" shows that a refused
  // creation did not empty the file.
  if (!row.holds.empty() && !row.char_device) {
    EXPECT_EQ(t.fs.content("/WORK/F.TXT").substr(0, row.holds.size()), row.holds) << row.table_row;
  }
}

// The same cause appears under several stages because the error depends on the stage too:
// kNoHandles gives 53 when opening for reading but 67 when creating, and kOther gives 53 and 75.
INSTANTIATE_TEST_SUITE_P(
    Rows, FailureTables,
    testing::Values(
        // Opening for reading.
        Row{"directory missing", Stage::kOpenRead, Cause::kPathNotFound, false, 76,
            After::kNotBound, ""},
        Row{"locked or shared", Stage::kOpenRead, Cause::kLocked, false, 70, After::kNotBound, ""},
        Row{"access refused", Stage::kOpenRead, Cause::kAccessDenied, false, 75, After::kNotBound,
            ""},
        Row{"no handle left", Stage::kOpenRead, Cause::kNoHandles, false, 53, After::kNotBound, ""},
        Row{"any other", Stage::kOpenRead, Cause::kOther, false, 53, After::kNotBound, ""},
        // Reading.
        Row{"past the end", Stage::kRead, Cause::kNone, false, 62, After::kOpen, ""},
        Row{"read failure, lock", Stage::kRead, Cause::kLocked, false, 70, After::kOpen, ""},
        Row{"read failure", Stage::kRead, Cause::kAccessDenied, false, 75, After::kOpen, ""},
        Row{"read failure, device", Stage::kRead, Cause::kAccessDenied, true, 57, After::kOpen, ""},
        Row{"drive not ready", Stage::kRead, Cause::kNotReady, false, 71, After::kOpen, ""},
        Row{"unknown medium", Stage::kRead, Cause::kUnknownMedia, false, 72, After::kOpen, ""},
        Row{"other medium failure", Stage::kRead, Cause::kMediumError, false, 57, After::kOpen, ""},
        // Creating.
        Row{"same file open", Stage::kCreate, Cause::kNone, false, 55, After::kNotBound, "old"},
        Row{"directory missing", Stage::kCreate, Cause::kPathNotFound, false, 76, After::kNotBound,
            ""},
        Row{"existing, locked", Stage::kCreate, Cause::kLocked, false, 70, After::kNotBound, "old"},
        Row{"existing, refused", Stage::kCreate, Cause::kAccessDenied, false, 75, After::kNotBound,
            "old"},
        Row{"directory full", Stage::kCreate, Cause::kDirectoryFull, false, 67, After::kNotBound,
            ""},
        Row{"creation refused", Stage::kCreate, Cause::kOther, false, 75, After::kNotBound, ""},
        Row{"created, not found", Stage::kCreate, Cause::kNone, false, 53, After::kNotBound, ""},
        Row{"no handle left", Stage::kCreate, Cause::kNoHandles, false, 67, After::kNotBound, ""},
        // Writing.
        Row{"medium full", Stage::kWrite, Cause::kMediumFull, false, 61, After::kClosed,
            std::string(98, 'x')},
        Row{"write failure, lock", Stage::kWrite, Cause::kLocked, false, 70, After::kOpen, ""},
        Row{"write failure", Stage::kWrite, Cause::kAccessDenied, false, 75, After::kOpen, ""},
        Row{"write failure, device", Stage::kWrite, Cause::kAccessDenied, true, 57, After::kOpen,
            ""},
        Row{"drive not ready", Stage::kWrite, Cause::kNotReady, false, 71, After::kOpen, ""},
        Row{"write-protected", Stage::kWrite, Cause::kWriteProtected, false, 70, After::kOpen, ""},
        Row{"unknown medium", Stage::kWrite, Cause::kUnknownMedia, false, 72, After::kOpen, ""},
        Row{"other medium failure", Stage::kWrite, Cause::kMediumError, false, 57, After::kOpen,
            ""},
        Row{"device not ready", Stage::kWrite, Cause::kDeviceNotReady, true, 24, After::kOpen, ""},
        Row{"device fault", Stage::kWrite, Cause::kDeviceFault, true, 25, After::kOpen, ""},
        Row{"out of paper", Stage::kWrite, Cause::kOutOfPaper, true, 27, After::kOpen, ""},
        Row{"no such unit", Stage::kWrite, Cause::kNoSuchUnit, true, 68, After::kOpen, ""},
        // Closing: the file is closed and freed all the same.
        Row{"medium full at the close", Stage::kClose, Cause::kMediumFull, false, 61,
            After::kClosed, ""},
        Row{"write failure at the close", Stage::kClose, Cause::kAccessDenied, false, 75,
            After::kClosed, ""},
        Row{"not ready at the close", Stage::kClose, Cause::kNotReady, false, 71, After::kClosed,
            ""}),
    [](const testing::TestParamInfo<Row>& info) {
      // GoogleTest needs unique names, and texts such as "directory missing" and "drive not ready"
      // occur in more than one row, so the index is passed along with the text.
      return readable_name(info.index, info.param.table_row);
    });

}  // namespace
}  // namespace glem2

/*
 * Checks how typed file names become normalized ones, which names are refused, and how device
 * words and wild cards are told apart from plain names. Names are built against a made-up lookup
 * of current directories, so no disk or host is involved. Refusals are compared by error number,
 * where 0 means that nothing was raised. The cases at the length limit count characters exactly
 * and depend on the 8 characters of the current directory's prefix.
 */
#include "text/file_name.h"

#include <gtest/gtest.h>

#include "support/text_fixture.h"

namespace glem2 {
namespace {

// Drive C has the current directory \WORK and drive D its root.
std::optional<std::string> directories(char drive) {
  if (drive == 'C') return "\\WORK";
  // The root already ends in a separator, so none is added: "D:FILE" gives "D:\FILE", while
  // "\WORK" gets one appended.
  if (drive == 'D') return "\\";
  return std::nullopt;
}

// The current drive is fixed as C, so names on D or E take the path of a drive other than the
// current one.
std::string built(std::string_view name) {
  return build_normalized_name(name, 'C', directories);
}

TEST(BuildNormalizedName, BuildsDriveDirectoryAndTheEightThreeForm) {
  struct Case {
    std::string name;
    std::string normalized;
  };
  // In "ABCDEFGHIJK" the ninth letter starts the extension and brings its own dot, and letters
  // after the third of an extension are dropped. Slashes stay as typed, and a byte outside ASCII
  // is not changed to upper case. Wild cards pass here, since check_no_wild_cards is a separate
  // step.
  for (const Case& c : std::vector<Case>{
           {"A.TXT", "C:\\WORK\\A.TXT"},
           {"a.txt", "C:\\WORK\\A.TXT"},
           {"D:FILE", "D:\\FILE"},
           {"d:file", "D:\\FILE"},
           {"..\\A", "C:\\A"},
           {".\\A", "C:\\WORK\\A"},
           {"/ROOT.TXT", "C:/ROOT.TXT"},
           {"SUB/x.y", "C:\\WORK\\SUB/X.Y"},
           {"ABCDEFGHIJK", "C:\\WORK\\ABCDEFGH.IJK"},
           {"ABCDEFGHIJKLMNO", "C:\\WORK\\ABCDEFGH.IJK"},
           {"ABC.DEFG", "C:\\WORK\\ABC.DEF"},
           {"A B", "C:\\WORK\\A B"},
           {"*.TXT\\A", "C:\\WORK\\*.TXT\\A"},
           {"SUB\\..", "C:\\WORK\\"},
           {"caf\xe9", "C:\\WORK\\CAF\xe9"},
       }) {
    EXPECT_EQ(built(c.name), c.normalized) << c.name;
  }
}

TEST(BuildNormalizedName, RejectsBadNames) {
  // From \WORK the first ".." takes WORK away and the second has nothing left to remove. In
  // "VERYLONGNAME.TXT" the ninth letter has already begun an extension, so the typed dot is one
  // too many. The colon in "AB:C" is not in second place, so it names no drive.
  for (std::string name : std::vector<std::string>{"..\\..\\A",
                                                   "\\..",
                                                   ".PROFILE",
                                                   "...",
                                                   "..X",
                                                   "VERYLONGNAME.TXT",
                                                   "A.B.C",
                                                   "A;B",
                                                   "A+B",
                                                   "A\"B",
                                                   "A,B",
                                                   "AB:C",
                                                   "A<B",
                                                   "A=B",
                                                   "A>B",
                                                   "A[B",
                                                   "A]B",
                                                   "A|B",
                                                   std::string("A\x01"
                                                               "B"),
                                                   "A\tB"}) {
    EXPECT_EQ(error_of([&] { built(name); }), 64) << name;
  }
  // A drive that does not exist, whether or not the name needs its
  // current directory.
  EXPECT_EQ(error_of([] { built("E:FILE"); }), 68);
  EXPECT_EQ(error_of([] { built("E:\\FILE"); }), 68);
  EXPECT_EQ(error_of([] { built("e:/FILE"); }), 68);
  EXPECT_EQ(error_of([] { built("D:\\FILE"); }), 0);
}

TEST(BuildNormalizedName, LimitsTheNameTo129Characters) {
  // "C:\WORK\" is 8 characters; components of 8 and a separator fill it.
  std::string name;
  while (name.size() + 8 + 9 <= 129) name += "DIRECTRY\\";
  // The loop stops at 117 characters, which leaves 129 - 8 - 117 = 4 for the last component.
  std::string rest(129 - 8 - name.size(), 'B');
  if (rest.size() > 8) rest = rest.substr(0, 8) + "." + rest.substr(9);
  std::string at_limit = name + rest;
  EXPECT_EQ(built(at_limit).size(), 129u);
  EXPECT_EQ(error_of([&] { built(at_limit + "X"); }), 64);
  // The limit holds at any point, even where ".." shortens the name later.
  std::string long_then_up;
  while (long_then_up.size() < 125) long_then_up += "XXXXXXXX\\";
  // The fourteenth folder passes the limit at its fifth letter, before the first ".." is reached.
  EXPECT_EQ(error_of([&] { built(long_then_up + "..\\..\\.."); }), 64);
  // The two dots of ".." count while they are taken in: 127 + 2 fits, and
  // 128 + 2 does not, though the name is shorter once they are.
  std::string folders;
  for (int i = 0; i < 13; ++i) folders += "DIRECTRY\\";  // 8 + 117 characters
  EXPECT_EQ(built(folders + "AB\\X").size(), 8u + 117u + 4u);
  EXPECT_EQ(built(folders + "A\\..\\X"), "C:\\WORK\\" + folders + "X");
  EXPECT_EQ(error_of([&] { built(folders + "AB\\..\\X"); }), 64);
  EXPECT_EQ(error_of([&] { built(folders + "AB\\.\\X"); }), 0) << "one dot: 129";
  // The prefix, the folders and "ABC\" already make 129, so even a single dot is one too many.
  EXPECT_EQ(error_of([&] { built(folders + "ABC\\.\\X"); }), 64);
}

TEST(DeviceOf, KnowsTheDeviceWords) {
  EXPECT_EQ(device_of("KYBD:")->word, DeviceWord::kKybd);
  EXPECT_EQ(device_of("lpt1:BIN")->word, DeviceWord::kLpt1);
  EXPECT_EQ(device_of("LPT1: BIN ")->options, " BIN ");
  EXPECT_EQ(device_of("COM1:9600,N,8,1")->options, "9600,N,8,1");
  // Without the colon in fifth place a device word is an ordinary file name.
  EXPECT_FALSE(device_of("LPT1"));
  EXPECT_FALSE(device_of("LPT1.TXT"));
  EXPECT_FALSE(device_of("DISK:"));
}

TEST(CheckNoWildCards, LooksAtTheLastComponentOnly) {
  EXPECT_EQ(error_of([] { check_no_wild_cards("C:\\WORK\\*.TXT"); }), 64);
  EXPECT_EQ(error_of([] { check_no_wild_cards("C:\\WORK\\A?.TXT"); }), 64);
  // A wild card in a folder does not count here; only what follows the last separator is searched.
  EXPECT_EQ(error_of([] { check_no_wild_cards("C:\\W*\\A.TXT"); }), 0);
}

}  // namespace
}  // namespace glem2

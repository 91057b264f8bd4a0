/*
 * Holds the fixed wording of the work, warning, finish and usage screens as compile-time views of
 * string literals, which the drawing functions print from column 1 or from a place they set. The
 * blanks are part of the layout: leading ones centre or indent a text, and trailing ones overwrite
 * what a row held before. Changing a length can therefore move a wrap or a frame edge, and the
 * screen tests pin most of the lengths.
 */
#pragma once

#include <string_view>

// Every text that the screens show, with its leading and trailing blanks.
namespace glem2::texts {

inline constexpr std::string_view kTitle = "Glem";
// A file name follows on the same row. These 32 columns leave 48 of 80, so a longer name goes to
// the next row and pushes the rest down.
inline constexpr std::string_view kFromLine = "     Glemming blanks space from ";
inline constexpr std::string_view kToLine = "     New file will be ";
inline constexpr std::string_view kExplanation1 =
    "     If no name specified, new file will be FILEOUT.TXT.";
inline constexpr std::string_view kExplanation2 = "     AND there will be no left margin. ";
inline constexpr std::string_view kExplanation3 =
    "     Setting left margin too high will result in lines wrapping";
inline constexpr std::string_view kExplanation4 = "     to next line on screen.";
// Printed from column 14, its 47 characters reach column 60.
inline constexpr std::string_view kWarning = "WARNING!, Line length greater than 80 detected.";
inline constexpr std::string_view kFinished = "Finished!";
inline constexpr std::string_view kMakerCredit =
    "                              DUBO SOFTWARE       ";
inline constexpr std::string_view kAddressCredit =
    "                 P.O. Box 117, Quill Flats, Zedland 00917";
inline constexpr std::string_view kBoardCredit =
    "            released on Hollow Lantern Exchange (000) 555-0142";
inline constexpr std::string_view kDonation1 =
    "         If you found this file useful,  please consider donating";
inline constexpr std::string_view kDonation2 =
    "         a good file, or a couple of bucks to the VORNEX software";
inline constexpr std::string_view kDonation3 =
    "                       fund at the address above.  ";
// The usage texts are printed before their frame, whose sides then overwrite columns 4 and 76;
// both columns have to be blank in each text.
inline constexpr std::string_view kVersion = "                                 GLEM Version 2";
inline constexpr std::string_view kUsage1 = "                          Use command line arguments,";
inline constexpr std::string_view kUsage2 =
    "                   GLEM2 FILENAME.IN [FILENAME.OUT] [margin]";
inline constexpr std::string_view kUsage3 =
    "               If not specifed the out file will be FILEOUT.TXT,";
inline constexpr std::string_view kUsage4 =
    "                      and there will be no left margin.";
inline constexpr std::string_view kUsage5 =
    "             WARNING! The outfile will write over an existing file";
inline constexpr std::string_view kUsage6 =
    "                     with the same name with NO warning.";
inline constexpr std::string_view kUsageMaker = "                                 DUBO Software";
inline constexpr std::string_view kUsageAddress =
    "                  P.O. Box 117, Quill Flats, Zedland, 00917";
inline constexpr std::string_view kUsageBoard =
    "                  Hollow Lantern Exchange,   (000) 555-0142";

}  // namespace glem2::texts

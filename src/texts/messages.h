// Every message that corvane shows the user, byte for byte, in one place (the tree's marks
// are in tree_marks.h). A message that names
// a file or option is the part before it and the part after it. Each function here writes
// one whole message to `err` and flushes it, so that messages keep their order with the
// program's progress; none of them can fail in a way the caller must handle.
#pragma once

#include <string_view>

#include "bytes/byte_sink.h"

namespace corvane::messages {

// The banner: kBannerHead, the release number, kBannerTail.
inline constexpr std::string_view kBannerHead =
    "\n"
    " Corvane version ";
inline constexpr std::string_view kBannerTail =
    " (CVN)\n"
    " Prints the call tree of C source files.\n"
    "\n";

// The usage text: kUsageHead, the program's name, kUsageTail.
inline constexpr std::string_view kUsageHead =
    "\n"
    " *** usage ***\n"
    "\n"
    " ";
inline constexpr std::string_view kUsageTail =
    " [-f function name] [-h] [-j] [-n nest] \n"
    "     [-t temporary file name] filename\n"
    "\n"
    " [-f function name]      : make this function structure\n"
    " [-h]                    : this message\n"
    " [-j]                    : use JIS-CHAR for tree\n"
    " [-n nest]               : max nest\n"
    " [-t temporary file name]: if you use normal condition,\n"
    "                           this option is not need.\n"
    "\n";

// Rejections of the command line.
inline constexpr std::string_view kNoFunctionName = "    *** no function name ***\n";
inline constexpr std::string_view kInvalidNest = "   *** invalid nest number ***\n";
inline constexpr std::string_view kNoTempName = "    *** no tempory file name ***\n";
inline constexpr std::string_view kNoFileName = "no filename apointed\n";
inline constexpr std::string_view kCantMakeTempFile = "can't make tempfile\n";
// Not a rejection: the option is taken as a file name.
inline constexpr std::string_view kUnknownOptionHead = "un recognized option \"";
inline constexpr std::string_view kUnknownOptionTail = "\"\n";

// Reading the sources and the intermediate file.
inline constexpr std::string_view kCantFindHead = "    can't find ";
inline constexpr std::string_view kNowReadingHead = "    now reading ";
inline constexpr std::string_view kTooBig = "apointed file is too big\n";
inline constexpr std::string_view kNoMemory = "    *** not enough memory ***\n";
inline constexpr std::string_view kCantWriteHead = "    can't write ";
inline constexpr std::string_view kIllegalFormatTail = " has illegal format";  // no line end

// Printing the tree.
inline constexpr std::string_view kFunctionNotFound = "   *** function name not found\n";
inline constexpr std::string_view kNestTooDeep = "nest too deep\n";
inline constexpr std::string_view kCantWriteOutput = "    can't write standard output\n";

// Writes the message `text` to `err`.
inline void say(ByteSink& err, std::string_view text) {
  report(err, {text});
}

// Writes the message made of `head`, the path or name `subject` and a line end to `err`.
inline void say_about(ByteSink& err, std::string_view head, std::string_view subject) {
  report(err, {head, subject, "\n"});
}

}  // namespace corvane::messages

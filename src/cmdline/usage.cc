#include "cmdline/usage.h"

namespace corvane {

std::string usage_name(std::string_view program_path) {
  const std::size_t slash = program_path.rfind('/');
  if (slash != std::string_view::npos) program_path.remove_prefix(slash + 1);
  return std::string(program_path.substr(0, program_path.find('.')));
}

void print_usage(std::string_view program_path, ByteSink& err) {
  report(err, {"\n"
               " *** usage ***\n"
               "\n"
               " ",
               usage_name(program_path),
               " [-f function name] [-h] [-j] [-n nest] \n"
               "     [-t temporary file name] filename\n"
               "\n"
               " [-f function name]      : make this function structure\n"
               " [-h]                    : this message\n"
               " [-j]                    : use JIS-CHAR for tree\n"
               " [-n nest]               : max nest\n"
               " [-t temporary file name]: if you use normal condition,\n"
               "                           this option is not need.\n"
               "\n"});
}

}  // namespace corvane

// The settings of one run, as the command line gave them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/temp_file.h"

namespace corvane {

struct RunOptions {
  bool c_switch = false;                     // -c: "//" does not start a comment
  int max_nest = 32;                         // -n: from 1 to 32767
  std::optional<std::string> function_name;  // -f: print this function's tree only
  TempFile temp_file;                        // the intermediate file, created and locked
  bool h_switch = false;                     // -h: print the usage text only
  bool j_switch = false;                     // -j: Shift_JIS glyphs (selected while parsing)
  std::vector<std::string> files;            // the source files, in command-line order

  const std::string& temp_path() const { return temp_file.path(); }
};

}  // namespace corvane

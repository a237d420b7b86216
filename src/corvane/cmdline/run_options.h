// The settings of one run, as the command line gave them.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace corvane {

struct RunOptions {
  bool c_switch = false;                     // -c: "//" does not start a comment
  int max_nest = 32;                         // -n: from 1 to 32767
  std::optional<std::string> function_name;  // -f: print this function's tree only
  std::string temp_path;                     // -t and TMP: where the intermediate file goes
  bool h_switch = false;                     // -h: print the usage text only
  bool j_switch = false;                     // -j: draw the tree with Shift_JIS glyphs
  std::vector<std::string> files;            // the source files, in command-line order
};

}  // namespace corvane

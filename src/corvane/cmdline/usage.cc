/*
 * Cuts the program's name out of its path and sets it between the fixed halves of the usage text.
 */
#include "corvane/cmdline/usage.h"

#include "platform/path_rules.h"
#include "texts/messages.h"

namespace corvane {

std::string usage_name(std::string_view program_path) {
  program_path.remove_prefix(directory_part_length(program_path));
  // Without a '.', find returns npos and substr keeps everything.
  return std::string(program_path.substr(0, program_path.find('.')));
}

void print_usage(std::string_view program_path, ByteSink& err) {
  report(err, {messages::kUsageHead, usage_name(program_path), messages::kUsageTail});
}

}  // namespace corvane

#include "cmdline/usage.h"

#include "driver/messages.h"

namespace corvane {

std::string usage_name(std::string_view program_path) {
  const std::size_t slash = program_path.rfind('/');
  if (slash != std::string_view::npos) program_path.remove_prefix(slash + 1);
  return std::string(program_path.substr(0, program_path.find('.')));
}

void print_usage(std::string_view program_path, ByteSink& err) {
  report(err, {messages::kUsageHead, usage_name(program_path), messages::kUsageTail});
}

}  // namespace corvane

#include "platform/startup.h"

#include <windows.h>

#include <algorithm>

namespace corvane {

// The program splits the system's raw command line itself, as the DOS start-up did, so
// that neither the C runtime's unquoting nor its wildcard expansion comes between. The
// program's own path loses its quotes like any word.
std::vector<std::string> startup_arguments(std::span<const char* const> /*argv*/) {
  std::vector<std::string> words = split_command_line(::GetCommandLineA());
  if (words.empty()) words.emplace_back();
  std::erase(words.front(), '"');
  std::vector<const char*> argv;
  argv.reserve(words.size());
  for (const std::string& word : words) argv.push_back(word.c_str());
  return expand_arguments(argv);
}

}  // namespace corvane

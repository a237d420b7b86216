#include "platform/real_path.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

namespace corvane {

Result<std::string> real_path(const std::string& path) {
  // With a null buffer the system allocates one of the length the path needs.
  const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                             &std::free);
  if (resolved == nullptr) return system_error(errno);
  return std::string(resolved.get());
}

}  // namespace corvane

// What tells one file from every other on the system, whatever path it was opened by.
#pragma once

#include <cstdint>

namespace corvane {

struct FileIdentity {
  std::uint64_t volume = 0;  // the device or volume that holds the file
  std::uint64_t file = 0;    // the file's number on it
  bool operator==(const FileIdentity&) const = default;
};

}  // namespace corvane

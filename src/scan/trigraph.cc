#include "scan/trigraph.h"

#include <string_view>

namespace corvane {
namespace {

// The byte after `??` at each index of kTrigraphThird stands for the byte at the same index
// of kTrigraphMeaning. No meaning is a `?`, so a replaced byte never starts another pair.
constexpr std::string_view kTrigraphThird = "=(/)'<!>-";
constexpr std::string_view kTrigraphMeaning = "#[\\]^{|}~";
static_assert(kTrigraphThird.size() == kTrigraphMeaning.size());

}  // namespace

int map_trigraph(DosTextReader& in) {
  const int c = in.get();
  if (c == DosTextReader::kEnd) return -1;
  const std::size_t at = kTrigraphThird.find(static_cast<char>(c));
  if (at == std::string_view::npos) {
    in.unget(c);
    return 0;
  }
  return static_cast<unsigned char>(kTrigraphMeaning[at]);
}

}  // namespace corvane

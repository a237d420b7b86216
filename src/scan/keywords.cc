#include "scan/keywords.h"

#include <algorithm>
#include <cstddef>

namespace corvane {
namespace {

constexpr std::size_t kSlots = 64;

// The slot of a token of two or more bytes. Its first and last bytes and its length spread
// the 32 keywords over 64 slots without two in one, so a token is compared with one
// keyword at most.
constexpr std::size_t slot_of(std::string_view token) {
  const auto first = static_cast<unsigned char>(token.front());
  const auto last = static_cast<unsigned char>(token.back());
  return (first * std::size_t{14} + last * std::size_t{5} + token.size() * 5) % kSlots;
}

struct KeywordSlots {
  std::array<std::string_view, kSlots> keywords{};  // empty where no keyword falls
  bool one_per_slot = true;
  std::size_t shortest = kSlots;
  std::size_t longest = 0;
};

constexpr KeywordSlots make_keyword_slots() {
  KeywordSlots slots;
  for (const std::string_view keyword : KeywordTable) {
    std::string_view& slot = slots.keywords[slot_of(keyword)];
    if (!slot.empty()) slots.one_per_slot = false;
    slot = keyword;
    slots.shortest = std::min(slots.shortest, keyword.size());
    slots.longest = std::max(slots.longest, keyword.size());
  }
  return slots;
}

constexpr KeywordSlots kKeywordSlots = make_keyword_slots();
static_assert(kKeywordSlots.one_per_slot, "two keywords share a slot");
static_assert(kKeywordSlots.shortest >= 1);

}  // namespace

bool is_keyword(std::string_view token) {
  if (token.size() < kKeywordSlots.shortest || token.size() > kKeywordSlots.longest) return false;
  // Bytes are compared only with the one keyword of the token's slot, and only when it has
  // the token's length.
  return kKeywordSlots.keywords[slot_of(token)] == token;
}

}  // namespace corvane

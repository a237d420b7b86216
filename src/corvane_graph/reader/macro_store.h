// Where macros' parts are kept: blocks that never move, so that every view handed out stays
// valid while more are kept, for as long as the store lives. Millions of #defines (Linux
// holds five) cost their bytes and little more.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "corvane_graph/reader/macro_definition.h"
#include "corvane_graph/reader/token.h"

namespace corvane::reader {

class MacroStore {
 public:
  // Returns `draft` as kept here: its name, its replacement, its parameters' indexes and
  // its needs copied into this store; the replacement's spellings too unless
  // `keep_spellings` is false (when what they view outlives whatever the tokens made by
  // expanding the macro are used for).
  [[nodiscard]] MacroDefinition keep(const MacroDraft& draft, bool keep_spellings = true);
  // Returns a copy of `tokens`, with their spellings unless `keep_spellings` is false,
  // kept here.
  [[nodiscard]] std::span<const Token> keep(std::span<const Token> tokens,
                                            bool keep_spellings = true);

 private:
  // Arrays of T in blocks that grow up to 64 KiB.
  template <typename T>
  class Blocks {
   public:
    // Returns room for `n` items, value-initialized, that stays where it is.
    [[nodiscard]] std::span<T> take(std::size_t n) {
      if (n == 0) return {};
      if (n > left_) {
        const std::size_t size = std::clamp(2 * last_, n, std::max(n, kMost));
        blocks_.push_back(std::make_unique<T[]>(size));
        next_ = blocks_.back().get();
        left_ = size;
        last_ = size;
      }
      const std::span<T> out(next_, n);
      next_ += n;
      left_ -= n;
      return out;
    }

   private:
    static constexpr std::size_t kMost =
        std::max<std::size_t>(1, (std::size_t{1} << 16) / sizeof(T));
    std::vector<std::unique_ptr<T[]>> blocks_;
    T* next_ = nullptr;
    std::size_t left_ = 0;
    std::size_t last_ = std::max<std::size_t>(1, 256 / sizeof(T));
  };

  [[nodiscard]] std::string_view keep_text(std::string_view text);

  Blocks<char> chars_;
  Blocks<Token> tokens_;
  Blocks<ReplacementToken> replacements_;
  Blocks<std::int32_t> indexes_;
  Blocks<Need> needs_;
};

}  // namespace corvane::reader

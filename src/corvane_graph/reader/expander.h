// Macro expansion over a stack of contexts: each macro's expansion is read from its own
// context, and a macro is disabled while its context is on the stack (a name met there is
// marked and never expanded again), as C's rescanning rule asks.
#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "corvane_graph/reader/macro_scope.h"
#include "corvane_graph/reader/preprocessor.h"
#include "corvane_graph/reader/token.h"

namespace corvane::reader {

// A token on its way through expansion.
struct Item {
  Token token;
  bool painted = false;      // a disabled macro's name: never expanded
  bool from_file = true;     // written in the file (it keeps its place) or made by a macro
  bool placemarker = false;  // an empty argument beside ##
  bool unknown = false;      // in a condition: its value depends on a name not known
  bool unexpanded = false;   // a macro's name left as written, its macro given up past a bound
  std::uint32_t file = 0;    // the input whose text it is written in (a header read in place)
};

// The file's own #define or #undef at a position of the tokens to expand.
struct ScopeChange {
  std::size_t position = 0;  // it applies before the item at this index
  std::string_view name;
  Macro macro;
  // Back to an earlier meaning (MacroScope::restore): `macro`, or none of the file's own
  // when `own` is false.
  bool restore = false;
  bool own = true;
};

class Expander {
 public:
  // Keeps references to its arguments; spellings it makes go to `made`.
  Expander(MacroScope& scope, const PreprocessOptions& options, std::deque<std::string>& made);

  // Appends `input` expanded to `out`: each token made by an invocation written in
  // `input` takes that invocation's place and macro (see preprocess); `changes` (in
  // position order) are applied to the scope as the expansion reaches them. An invocation
  // past a bound is left as written, and so is every later invocation of its macro: the
  // index in `out` of the name of each such invocation is appended to `unexpanded`.
  // With `files`, the input of each token appended (Item::file, or the invocation's) is
  // appended to it.
  void run(std::span<const Item> input, std::span<const ScopeChange> changes,
           std::vector<Token>& out, std::vector<std::uint32_t>& unexpanded,
           std::vector<std::uint32_t>* files = nullptr);

  // Returns a condition's tokens expanded: a name that is no macro, or one whose
  // definition is not certain, is marked unknown, and so is all that an invocation with
  // an unknown argument makes.
  [[nodiscard]] std::vector<Item> expand_condition(std::vector<Item> input);

 private:
  struct Context {
    std::span<const Item> items;
    std::size_t position = 0;
    const MacroDefinition* macro = nullptr;  // disabled while this context is open
    bool barrier = false;                    // reading never goes below it
    std::vector<Item> storage;               // the items of an expansion
  };
  struct Outer {
    std::uint32_t macro = kNoMacro;
    std::uint32_t line = 0;
    std::uint32_t column = 0;
    bool conditional = false;
  };

  [[nodiscard]] bool exhausted(const Context& context) const {
    return context.position >= context.items.size();
  }
  void pop_exhausted(std::size_t floor);
  [[nodiscard]] Item read_top();
  [[nodiscard]] bool take(std::size_t floor, Item& item);
  [[nodiscard]] const Item* peek(std::size_t floor) const;
  [[nodiscard]] bool disabled(const MacroDefinition* macro) const;
  // Returns true when `macro` has been given up and is invoked at `next`, the item after
  // its name (null at the end): the invocation is left as written for a bound.
  [[nodiscard]] static bool given_up_invocation(const MacroDefinition& macro, const Item* next);
  // Returns true when `name` is a definer's macro, left as written outside conditions.
  [[nodiscard]] bool kept_as_written(std::string_view name) const;
  void push(std::vector<Item> items, const MacroDefinition* macro, bool barrier);
  void pop();
  [[nodiscard]] std::vector<Item> buffer();
  void release(std::vector<Item> items);

  // Expands `item` onto the stack when it invokes a macro, else appends it to `sink`.
  void process(Item item, std::size_t floor, std::vector<Item>& sink);
  // Pushes the expansion of `name` (a macro) read from above `floor`; false when it is
  // not an invocation (a function-like name without '(') and nothing was read.
  [[nodiscard]] bool invoke(const Item& name, const Macro& macro, std::size_t floor);
  // Returns `items` fully expanded, as an argument is before substitution.
  [[nodiscard]] std::vector<Item> expand_alone(std::span<const Item> items);
  [[nodiscard]] std::vector<Item> substitute(const Item& name, const MacroDefinition& macro,
                                             std::span<const Item> raw,
                                             std::span<const std::size_t> bounds, bool unknown);
  void append_argument(std::vector<Item>& result, std::span<const Item> argument, bool paste_first);
  void paste(Item& left, const Item& right);
  [[nodiscard]] Item stringize(std::span<const Item> argument, const Item& name);
  // Gives up the invocation being expanded; past a bound, its macro is given up for good.
  void fail() {
    failed_ = true;
    poisoned_ = true;
  }
  // The same, past the bound of nesting or of tokens made.
  void fail_past_bound() {
    fail();
    past_bound_ = true;
  }
  [[nodiscard]] bool over_work(std::size_t more);

  MacroScope& scope_;
  const PreprocessOptions& options_;
  std::deque<std::string>& made_;
  std::vector<Context> stack_;
  std::vector<std::vector<Item>> pool_;
  std::span<const ScopeChange> changes_;
  std::size_t next_change_ = 0;
  bool condition_ = false;
  bool failed_ = false;
  bool poisoned_ = false;
  bool past_bound_ = false;  // the invocation being expanded went past a bound
  std::size_t work_ = 0;
  std::uint32_t max_depth_ = 0;
  std::unordered_set<const MacroDefinition*> too_big_;
};

}  // namespace corvane::reader

#include "corvane_graph/reader/expander.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace corvane::reader {

namespace {

// Deeper nesting is left as written: it also bounds the recursion of argument expansion.
constexpr std::uint32_t kDeepest = 256;
// The work of a failed invocation past which its macro is given up for the file.
constexpr std::size_t kLongAttempt = 4096;

bool is(const ReplacementToken& token, std::string_view text) {
  return token.kind == TokenKind::kPunctuator && token.text == text;
}

bool is(const Token& token, std::string_view text) {
  return token.kind == TokenKind::kPunctuator && token.text == text;
}

bool identifier_start(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return std::isalpha(byte) != 0 || c == '_' || byte >= 0x80;
}

TokenKind kind_of(std::string_view spelling) {
  const char c = spelling.front();
  if (identifier_start(c)) {
    const bool literal = (c == 'L' || c == 'u' || c == 'U') && spelling.size() > 1 &&
                         spelling.find_first_of("\"'") != std::string_view::npos;
    if (!literal) return TokenKind::kIdentifier;
    return spelling.back() == '\'' ? TokenKind::kCharacter : TokenKind::kString;
  }
  if (std::isdigit(static_cast<unsigned char>(c)) != 0 ||
      (c == '.' && spelling.size() > 1 &&
       std::isdigit(static_cast<unsigned char>(spelling[1])) != 0)) {
    return TokenKind::kNumber;
  }
  if (c == '"') return TokenKind::kString;
  if (c == '\'') return TokenKind::kCharacter;
  return TokenKind::kPunctuator;
}

}  // namespace

Expander::Expander(MacroScope& scope, const PreprocessOptions& options,
                   std::deque<std::string>& made)
    : scope_(scope),
      options_(options),
      made_(made),
      max_depth_(std::min(options.max_depth, kDeepest)) {}

void Expander::pop_exhausted(std::size_t floor) {
  while (stack_.size() > floor + 1 && exhausted(stack_.back())) pop();
}

Item Expander::read_top() {
  Context& context = stack_.back();
  if (stack_.size() == 1) {
    while (next_change_ < changes_.size() && changes_[next_change_].position <= context.position) {
      const ScopeChange& change = changes_[next_change_];
      if (change.restore) {
        scope_.restore(change.name, change.own ? std::optional<Macro>(change.macro) : std::nullopt);
      } else {
        scope_.set(change.name, change.macro);
      }
      ++next_change_;
    }
  }
  return context.items[context.position++];
}

bool Expander::take(std::size_t floor, Item& item) {
  pop_exhausted(floor);
  if (stack_.size() <= floor || exhausted(stack_.back())) return false;
  item = read_top();
  return true;
}

const Item* Expander::peek(std::size_t floor) const {
  for (std::size_t k = stack_.size(); k > floor; --k) {
    const Context& context = stack_[k - 1];
    if (!exhausted(context)) return &context.items[context.position];
    if (context.barrier) return nullptr;
  }
  return nullptr;
}

bool Expander::disabled(const MacroDefinition* macro) const {
  return std::any_of(stack_.begin(), stack_.end(),
                     [macro](const Context& context) { return context.macro == macro; });
}

void Expander::push(std::vector<Item> items, const MacroDefinition* macro, bool barrier) {
  Context& context = stack_.emplace_back();
  context.storage = std::move(items);
  context.items = context.storage;
  context.macro = macro;
  context.barrier = barrier;
}

void Expander::pop() {
  release(std::move(stack_.back().storage));
  stack_.pop_back();
}

std::vector<Item> Expander::buffer() {
  if (pool_.empty()) return {};
  std::vector<Item> items = std::move(pool_.back());
  pool_.pop_back();
  items.clear();
  return items;
}

void Expander::release(std::vector<Item> items) {
  if (pool_.size() < 64 && items.capacity() != 0) pool_.push_back(std::move(items));
}

bool Expander::over_work(std::size_t more) {
  work_ += more;
  if (work_ <= options_.max_tokens) return false;
  fail_past_bound();
  return true;
}

bool Expander::given_up_invocation(const MacroDefinition& macro, const Item* next) {
  return !macro.function_like || (next != nullptr && is(next->token, "("));
}

bool Expander::kept_as_written(std::string_view name) const {
  if (condition_) return false;
  return std::any_of(options_.definers.begin(), options_.definers.end(),
                     [&](const Definer& d) { return d.macro == name; });
}

void Expander::process(Item item, std::size_t floor, std::vector<Item>& sink) {
  if (item.token.kind == TokenKind::kIdentifier && !item.painted &&
      !kept_as_written(item.token.text)) {
    const Macro macro = scope_.lookup(item.token.text);
    if (macro.definition == nullptr) {
      if (condition_ && !macro.certain) item.unknown = true;
    } else if (condition_ && !macro.certain) {
      item.unknown = true;
    } else if (disabled(macro.definition)) {
      item.painted = true;
    } else if (too_big_.contains(macro.definition)) {
      if (!condition_ && given_up_invocation(*macro.definition, peek(floor)))
        item.unexpanded = true;
    } else if (invoke(item, macro, floor)) {
      return;
    }
  }
  sink.push_back(item);
}

bool Expander::invoke(const Item& name, const Macro& macro, std::size_t floor) {
  const MacroDefinition& definition = *macro.definition;
  if (stack_.size() > max_depth_) {
    fail_past_bound();
    return true;
  }
  if (over_work(1)) return true;
  if (!definition.function_like) {
    std::vector<Item> result = substitute(name, definition, {}, {}, false);
    if (!result.empty()) result.front().token.space_before = name.token.space_before;
    if (!over_work(result.size())) push(std::move(result), &definition, false);
    return true;
  }
  const Item* next = peek(floor);
  if (next == nullptr || !is(next->token, "(")) return false;
  Item item;
  (void)take(floor, item);
  const std::size_t slots =
      definition.parameter_count + (definition.variadic && !definition.named_variadic ? 1 : 0);
  std::vector<Item> raw = buffer();
  std::vector<std::size_t> bounds{0};
  std::size_t depth = 0;
  std::size_t branches = 0;  // branch markers open inside the arguments
  std::size_t skip = 0;      // inside a later branch of this depth: dropped
  bool unknown = false;
  for (;;) {
    if (!take(floor, item) || over_work(1)) {
      release(std::move(raw));
      fail();  // no closing parenthesis: left as written
      return true;
    }
    const TokenKind kind = item.token.kind;
    if (kind == TokenKind::kBranchBegin) {
      ++branches;
      continue;
    }
    const bool closes = is(item.token, ")") && depth == 0 && skip == 0;
    if ((branches == 0 && (kind == TokenKind::kBranchNext || kind == TokenKind::kBranchEnd)) ||
        (closes && branches > 0)) {
      // The arguments cross the bounds of a branch: expanding would break the markers.
      release(std::move(raw));
      failed_ = true;
      return true;
    }
    if (kind == TokenKind::kBranchNext) {
      if (skip == 0) skip = branches;
      continue;
    }
    if (kind == TokenKind::kBranchEnd) {
      if (skip == branches) skip = 0;
      --branches;
      continue;
    }
    if (skip != 0) continue;
    if (is(item.token, "(")) {
      ++depth;
    } else if (is(item.token, ")")) {
      if (closes) break;
      --depth;
    } else if (is(item.token, ",") && depth == 0 &&
               (!definition.variadic || bounds.size() < slots)) {
      bounds.push_back(raw.size());
      continue;
    }
    unknown = unknown || item.unknown;
    raw.push_back(item);
  }
  bounds.push_back(raw.size());
  const std::size_t count = bounds.size() - 1;
  if (count > std::max<std::size_t>(slots, 1) || (slots == 0 && !raw.empty())) {
    release(std::move(raw));
    failed_ = true;  // more arguments than parameters: left as written
    return true;
  }
  std::vector<Item> result = substitute(name, definition, raw, bounds, unknown);
  release(std::move(raw));
  if (failed_ || over_work(result.size())) {
    release(std::move(result));
    return true;
  }
  // What an invocation makes stands where it stands, blank before it or not.
  if (!result.empty()) result.front().token.space_before = name.token.space_before;
  push(std::move(result), &definition, false);
  return true;
}

std::vector<Item> Expander::expand_alone(std::span<const Item> items) {
  std::vector<Item> sink = buffer();
  if (stack_.size() > max_depth_) {
    fail_past_bound();
    return sink;
  }
  std::vector<Item> copy = buffer();
  copy.assign(items.begin(), items.end());
  push(std::move(copy), nullptr, true);
  const std::size_t floor = stack_.size() - 1;
  while (!failed_) {
    pop_exhausted(floor);
    if (stack_.size() == floor + 1 && exhausted(stack_.back())) break;
    process(read_top(), floor, sink);
  }
  while (stack_.size() > floor) pop();
  return sink;
}

std::vector<Item> Expander::substitute(const Item& name, const MacroDefinition& macro,
                                       std::span<const Item> raw,
                                       std::span<const std::size_t> bounds, bool unknown) {
  const std::size_t slots =
      macro.parameter_count + (macro.variadic && !macro.named_variadic ? 1 : 0);
  const auto argument = [&](std::int32_t p) -> std::span<const Item> {
    const auto at = static_cast<std::size_t>(p);
    if (at + 1 >= bounds.size()) return {};
    return raw.subspan(bounds[at], bounds[at + 1] - bounds[at]);
  };
  std::vector<std::vector<Item>> expanded;
  std::vector<bool> expanded_done;
  const auto expanded_argument = [&](std::int32_t p) -> std::span<const Item> {
    const auto at = static_cast<std::size_t>(p);
    if (expanded.empty()) {
      expanded.resize(slots);
      expanded_done.assign(slots, false);
    }
    if (!expanded_done[at]) {
      expanded[at] = expand_alone(argument(p));
      expanded_done[at] = true;
    }
    return expanded[at];
  };
  const auto variadic_slot = static_cast<std::int32_t>(slots) - 1;

  std::vector<Item> result = buffer();
  const std::span<const ReplacementToken> replacement = macro.replacement;
  const std::size_t n = replacement.size();
  bool paste_next = false;
  std::size_t optional_close = n;  // the ')' closing a __VA_OPT__ being substituted
  for (std::size_t i = 0; i < n && !failed_; ++i) {
    const ReplacementToken& token = replacement[i];
    const std::int32_t p = macro.parameter_of[i];
    const bool before_paste = i + 1 < n && is(replacement[i + 1], "##");
    if (i == optional_close) {
      optional_close = n;
      continue;
    }
    if (macro.function_like && is(token, "#") && i + 1 < n && macro.parameter_of[i + 1] >= 0) {
      Item spelled = stringize(argument(macro.parameter_of[i + 1]), name);
      spelled.unknown = unknown;
      ++i;
      if (paste_next && !result.empty()) {
        paste(result.back(), spelled);
      } else {
        result.push_back(spelled);
      }
      paste_next = false;
      continue;
    }
    if (is(token, "##") && !result.empty() && i + 1 < n) {
      const std::int32_t q = macro.parameter_of[i + 1];
      if (macro.variadic && q == variadic_slot && is(result.back().token, ",")) {
        // GNU: `, ## __VA_ARGS__` drops the comma when there are no variable arguments.
        const std::span<const Item> rest = argument(q);
        if (rest.empty()) result.pop_back();
        append_argument(result, rest, false);
        ++i;
        continue;
      }
      paste_next = true;
      continue;
    }
    if (p >= 0) {
      const bool raw_operand = paste_next || before_paste;
      const std::span<const Item> value = raw_operand ? argument(p) : expanded_argument(p);
      if (value.empty()) {
        if (raw_operand && !paste_next) {
          Item mark;
          mark.placemarker = true;
          result.push_back(mark);
        }
      } else {
        const std::size_t first = result.size();
        append_argument(result, value, paste_next);
        // The argument stands where its parameter stands, blank before it or not.
        if (!paste_next && first < result.size()) {
          result[first].token.space_before = token.space_before;
        }
      }
      paste_next = false;
      continue;
    }
    if (macro.variadic && token.kind == TokenKind::kIdentifier && token.text == "__VA_OPT__" &&
        i + 1 < n && is(replacement[i + 1], "(")) {
      std::size_t close = i + 2;
      for (std::size_t depth = 0; close < n; ++close) {
        if (is(replacement[close], "(")) ++depth;
        if (is(replacement[close], ")")) {
          if (depth == 0) break;
          --depth;
        }
      }
      if (argument(variadic_slot).empty()) {
        i = close;
      } else {
        optional_close = close;
        ++i;
      }
      continue;
    }
    Item made;
    made.token = token.token();
    made.from_file = false;
    made.unknown = unknown;
    if (paste_next) {
      paste(result.back(), made);
    } else {
      result.push_back(made);
    }
    paste_next = false;
  }
  std::erase_if(result, [](const Item& item) { return item.placemarker; });
  if (unknown) {
    for (Item& item : result) item.unknown = true;
  }
  for (std::vector<Item>& items : expanded) release(std::move(items));
  return result;
}

void Expander::append_argument(std::vector<Item>& result, std::span<const Item> argument,
                               bool paste_first) {
  std::size_t from = 0;
  if (paste_first && !result.empty() && !argument.empty()) {
    paste(result.back(), argument.front());
    from = 1;
  }
  result.insert(result.end(), argument.begin() + static_cast<std::ptrdiff_t>(from), argument.end());
}

void Expander::paste(Item& left, const Item& right) {
  if (right.placemarker) return;
  if (left.placemarker) {
    left = right;
    return;
  }
  const std::string& spelling =
      made_.emplace_back(std::string(left.token.text) + std::string(right.token.text));
  left.token.text = spelling;
  left.token.kind = spelling.empty() ? TokenKind::kOther : kind_of(spelling);
  left.from_file = false;
  left.painted = false;
  left.unknown = left.unknown || right.unknown;
}

Item Expander::stringize(std::span<const Item> argument, const Item& name) {
  std::string spelling = "\"";
  bool first = true;
  for (const Item& item : argument) {
    if (item.placemarker) continue;
    if (!first && item.token.space_before) spelling += ' ';
    first = false;
    const bool literal =
        item.token.kind == TokenKind::kString || item.token.kind == TokenKind::kCharacter;
    for (const char c : item.token.text) {
      if (literal && (c == '"' || c == '\\')) spelling += '\\';
      spelling += c;
    }
  }
  spelling += '"';
  Item made;
  made.token = name.token;
  made.token.text = made_.emplace_back(std::move(spelling));
  made.token.kind = TokenKind::kString;
  made.from_file = false;
  return made;
}

void Expander::run(std::span<const Item> input, std::span<const ScopeChange> changes,
                   std::vector<Token>& out, std::vector<std::uint32_t>& unexpanded,
                   std::vector<std::uint32_t>* files) {
  condition_ = false;
  changes_ = changes;
  next_change_ = 0;
  stack_.clear();
  Context& base = stack_.emplace_back();
  base.items = input;
  base.barrier = true;
  std::vector<Item> made;
  out.reserve(out.size() + input.size());
  while (!exhausted(stack_.front())) {
    const Item item = read_top();
    if (item.token.kind == TokenKind::kIdentifier && !kept_as_written(item.token.text)) {
      const Macro macro = scope_.lookup(item.token.text);
      if (macro.definition != nullptr && too_big_.contains(macro.definition)) {
        const Context& file = stack_.front();
        const Item* next = exhausted(file) ? nullptr : &file.items[file.position];
        if (given_up_invocation(*macro.definition, next)) {
          unexpanded.push_back(static_cast<std::uint32_t>(out.size()));
        }
      } else if (macro.definition != nullptr) {
        const std::size_t resume = stack_.front().position;
        work_ = 0;
        failed_ = false;
        poisoned_ = false;
        past_bound_ = false;
        made.clear();
        if (invoke(item, macro, 0)) {
          while (!failed_) {
            pop_exhausted(0);
            if (stack_.size() == 1) break;
            process(read_top(), 0, made);
          }
          if (!failed_ && made.size() > options_.max_tokens) fail_past_bound();
          if (failed_) {
            while (stack_.size() > 1) pop();
            stack_.front().position = resume;
            // Past a bound, or after much work, the macro is left as written from here on:
            // hostile input costs no more than one such attempt per macro.
            if (poisoned_ || work_ > kLongAttempt) too_big_.insert(macro.definition);
            failed_ = false;
            if (past_bound_) unexpanded.push_back(static_cast<std::uint32_t>(out.size()));
            out.push_back(item.token);
            if (files != nullptr) files->push_back(item.file);
            continue;
          }
          for (std::size_t k = 0; k < made.size(); ++k) {
            const Item& from = made[k];
            Token token = from.token;
            if (k == 0) {
              token.line_start = item.token.line_start;
              token.space_before = item.token.space_before;
            }
            token.macro = macro.index;
            if (!from.from_file) {
              token.line = item.token.line;
              token.column = item.token.column;
              token.conditional = item.token.conditional;
              token.left_out = item.token.left_out;
            }
            if (from.unexpanded) unexpanded.push_back(static_cast<std::uint32_t>(out.size()));
            out.push_back(token);
            if (files != nullptr) files->push_back(from.from_file ? from.file : item.file);
          }
          continue;
        }
      }
    }
    out.push_back(item.token);
    if (files != nullptr) files->push_back(item.file);
  }
  stack_.clear();
}

std::vector<Item> Expander::expand_condition(std::vector<Item> input) {
  condition_ = true;
  changes_ = {};
  stack_.clear();
  work_ = 0;
  failed_ = false;
  std::vector<Item> result = expand_alone(input);
  if (failed_) {
    failed_ = false;
    Item unknown;
    unknown.unknown = true;
    unknown.token.kind = TokenKind::kNumber;
    unknown.token.text = "0";
    result.assign(1, unknown);
  }
  stack_.clear();
  return result;
}

}  // namespace corvane::reader

#include "corvane_graph/reader/preprocessor.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "corvane_graph/reader/condition.h"
#include "corvane_graph/reader/expander.h"
#include "corvane_graph/reader/macro_scope.h"
#include "corvane_graph/reader/predefined.h"

namespace corvane::reader {

namespace {

bool is(const Token& token, std::string_view text) {
  return token.kind == TokenKind::kPunctuator && token.text == text;
}

bool names(const Token& token, std::string_view text) {
  return token.kind == TokenKind::kIdentifier && token.text == text;
}

// A name a group of undecided branches defines or undefines: its meaning of the file's own
// before the group (nullopt: none, the table's or the command line's holds) and at the end
// of the last branch that set it.
struct Saved {
  std::string_view name;
  std::optional<Macro> before, last;
  std::size_t branch = 0;  // the last branch that set it
};

// One #if ... #endif being read.
struct Group {
  bool outer_active = true;        // the text around it is kept
  bool outer_conditional = false;  // ... under an undecided condition
  bool done = false;               // a branch decided true was taken: the rest dropped
  bool marked = false;             // kBranchBegin was written
  bool kept = false;               // the current branch is kept
  bool conditional = false;        // ... as one of several
  bool outer_left_out = false;     // the text around it is left out by the configuration
  bool left_out = false;           // ... the current branch is, or the text around it
  bool earlier_taken = false;      // a branch before was taken by the configuration
  bool outer_taken = true;         // the text around it is what the configuration reads
  bool taken = false;              // ... and so is the current branch
  // While its branches are kept undecided: each name they #define or #undef, and the
  // number of branches read so far.
  std::vector<Saved> saved;
  std::unordered_map<std::string_view, std::size_t> saved_at;  // in `saved`
  std::size_t branches = 0;
};

class Preprocessor {
 public:
  Preprocessor(std::span<const Token> tokens, const MacroTable& table, std::uint32_t file,
               std::span<const std::uint32_t> visible, const PreprocessOptions& options,
               Preprocessed& out, const UnitContext* context)
      : tokens_(tokens),
        visible_(visible),
        context_(context),
        unit_(file),
        file_(file),
        options_(options),
        table_(table),
        out_(out),
        scope_(table, file, visible, options, out.made),
        conditions_(scope_, options, out.made) {}

  void run() {
    kept_.reserve(tokens_.size());
    read();
    while (!groups_.empty()) end_group(tokens_.empty() ? Token{} : tokens_.back());
  }

  void expand(MacroScope& scope) {
    if (!options_.expand) {
      out_.tokens.reserve(kept_.size());
      for (const Item& item : kept_) {
        out_.tokens.push_back(item.token);
        if (readings_ > 0) out_.files.push_back(item.file);
      }
      return;
    }
    Expander expander(scope, options_, out_.made);
    expander.run(kept_, changes_, out_.tokens, out_.unexpanded,
                 readings_ > 0 ? &out_.files : nullptr);
  }

 private:
  // Reads the tokens of `tokens_`, those of file_.
  void read() {
    for (std::size_t i = 0; i < tokens_.size(); ++i) {
      const Token& token = tokens_[i];
      if (token.kind == TokenKind::kDirective) {
        std::size_t end = i + 1;
        while (end < tokens_.size() && tokens_[end].kind != TokenKind::kDirectiveEnd &&
               tokens_[end].kind != TokenKind::kDirective) {
          ++end;
        }
        directive(i, end);
        i = end < tokens_.size() && tokens_[end].kind == TokenKind::kDirectiveEnd ? end : end - 1;
        continue;
      }
      if (token.kind == TokenKind::kDirectiveEnd || !active() || directives_only_) continue;
      Item item;
      item.token = token;
      item.token.conditional = conditional();
      item.token.left_out = !groups_.empty() && groups_.back().left_out;
      item.file = file_;
      kept_.push_back(item);
    }
  }

  // The inputs the file being read includes: the unit's, or a header's read in place (whose
  // own guard and defaults are then not taken as defined before it).
  [[nodiscard]] std::span<const std::uint32_t> visible_here() const {
    return depth_ > 0 ? context_->visible(file_) : visible_;
  }

  // Returns the path an #include names over tokens [rest, end): written ("x.h" or <x.h>),
  // or made by expanding the macros in force; nullopt when it names none.
  std::optional<std::pair<std::string, bool>> include_path(std::size_t rest, std::size_t end) {
    if (rest >= end) return std::nullopt;
    const auto written = [](std::string_view text) -> std::optional<std::pair<std::string, bool>> {
      if (text.size() < 2) return std::nullopt;
      const char open = text.front();
      if ((open != '"' && open != '<') || text.back() != (open == '"' ? '"' : '>')) {
        return std::nullopt;
      }
      return std::pair(std::string(text.substr(1, text.size() - 2)), open == '<');
    };
    if (end == rest + 1 && tokens_[rest].kind == TokenKind::kString) {
      return written(tokens_[rest].text);
    }
    std::vector<Item> items;
    for (std::size_t i = rest; i < end; ++i) {
      Item item;
      item.token = tokens_[i];
      items.push_back(item);
    }
    std::vector<Token> made;
    std::vector<std::uint32_t> unexpanded;
    Expander expander(scope_, options_, out_.made);
    expander.run(items, {}, made, unexpanded);
    if (made.size() == 1 && made.front().kind == TokenKind::kString) {
      return written(made.front().text);
    }
    if (made.size() < 3 || !is(made.front(), "<") || !is(made.back(), ">")) return std::nullopt;
    // <trace/events/sched.h> made of tokens: their spellings joined, as GCC joins them.
    std::string path;
    for (std::size_t i = 1; i + 1 < made.size(); ++i) {
      if (made[i].space_before && i > 1) path += ' ';
      path += made[i].text;
    }
    return std::pair(std::move(path), true);
  }

  // Reads in place, when the context says so, the header an #include over tokens
  // [rest, end) names.
  void include(std::size_t rest, std::size_t end) {
    if (context_ == nullptr || directives_only_ || depth_ >= kDeepestInPlace ||
        readings_ >= kMostInPlace) {
      return;
    }
    if (!groups_.empty() && groups_.back().left_out) return;  // brings nothing
    const std::optional<std::pair<std::string, bool>> path = include_path(rest, end);
    if (!path) return;
    const std::uint32_t header = context_->resolve(file_, path->first, path->second);
    if (header == kNoFile || header == unit_ || header == file_) return;
    const std::function<bool(std::string_view)> defined = [&](std::string_view name) {
      const std::optional<Macro> own = scope_.own(name);
      return own && own->definition != nullptr;
    };
    // A header not read in place still gives its own macros in order (tracepoint.h's
    // default TRACE_EVENT before define_trace.h's): its directives are read, not its code,
    // nor what it includes.
    directives_only_ = !context_->in_place(header, defined);
    const std::span<const Token> saved_tokens = tokens_;
    const std::uint32_t saved_file = file_;
    const std::size_t saved_groups = groups_.size();
    tokens_ = context_->tokens(header);
    file_ = header;
    ++depth_;
    ++readings_;
    read();
    // A group the header leaves open ends with it.
    while (groups_.size() > saved_groups) end_group(tokens_.empty() ? Token{} : tokens_.back());
    directives_only_ = false;
    --depth_;
    file_ = saved_file;
    tokens_ = saved_tokens;
  }

  [[nodiscard]] bool active() const {
    return groups_.empty() || (groups_.back().outer_active && groups_.back().kept);
  }
  [[nodiscard]] bool conditional() const {
    return !groups_.empty() && (groups_.back().outer_conditional || groups_.back().conditional);
  }

  void marker(TokenKind kind, const Token& at, const Group& group) {
    Item item;
    item.token = at;
    item.file = file_;
    item.token.kind = kind;
    item.token.macro = kNoMacro;
    item.token.conditional = group.outer_conditional;
    kept_.push_back(item);
  }

  // Enters the next branch of the innermost group, whose condition is `truth`.
  void branch(Truth truth, const Token& at) {
    Group& group = groups_.back();
    if (!group.outer_active || group.done || truth == Truth::kFalse) {
      group.kept = false;
      return;
    }
    group.kept = true;
    if (truth == Truth::kTrue) {
      group.done = true;
      group.conditional = group.marked;
      if (group.marked) marker(TokenKind::kBranchNext, at, group);
      return;
    }
    group.conditional = true;
    marker(group.marked ? TokenKind::kBranchNext : TokenKind::kBranchBegin, at, group);
    group.marked = true;
  }

  // Returns true when no input defines `name` outside the branches its configuration
  // leaves out and no -D gives it, the file's or another unit's of the build: the inputs'
  // own configuration leaves it undefined.
  [[nodiscard]] bool undefined_here(std::string_view name) const {
    return undefined_in_unit(name) && !table_.defined_by_a_unit(name);
  }
  // ... in the file's own unit, whose -D the scope holds: another unit's -D counts not.
  [[nodiscard]] bool undefined_in_unit(std::string_view name) const {
    if (table_.defined_live_anywhere(name) || predefined_value(name)) return false;
    return !scope_.given(name);
  }

  // Returns true when `name`, which the file has neither defined nor undefined, is defined
  // for certain in a file it includes: `#ifndef name` then `#define name` (a default) is
  // false, as the compiler reads it once that file is in (`#ifndef pgprot_nx` after an
  // arch header's `#define pgprot_nx pgprot_nx`).
  [[nodiscard]] bool defined_so_far(std::string_view name) const {
    return scope_.defined(name) < 0 && !scope_.own(name) &&
           table_.certainly_defined_for(name, visible_here());
  }

  // Whether the file is a unit the build compiles, read in its context with its headers:
  // then a name nothing defines is undefined for certain, in its #if as in its headers'
  // (tracepoint.h's `!defined(NOTRACE)`, which decides between the tracepoints and stubs).
  [[nodiscard]] bool compiled_in_context() const {
    return context_ != nullptr && options_.compiled_unit;
  }

  // Returns whether a condition knows `name` defined (1) or not (0), or -1: as the scope
  // knows it; in a header read in place, also 0 for a macro of the inputs that neither the
  // reading so far nor a file the header includes defines (its own include guard the first
  // time, another events header's TRACE_INCLUDE_PATH). A name no input defines, or one the
  // reading defined under an undecided condition, stays unknown, as in the unit.
  [[nodiscard]] int known_here(std::string_view name) const {
    const int known = scope_.defined(name);
    if (known < 0 && compiled_in_context() && undefined_in_unit(name)) return 0;
    if (known >= 0 || depth_ == 0 || scope_.own(name) || !table_.may_define(name)) return known;
    if (!table_.defined_live_anywhere(name)) return known;
    return table_.defined_for(name, kNoFile, visible_here()) ? -1 : 0;
  }

  // Returns what `defined name` is in the inputs' own configuration: as the scope knows
  // it, else 1 for a name the compiler defines or a file the file includes defines for
  // certain, 0 for a name no input defines and no -D gives; -1 when unknown.
  [[nodiscard]] int configured(std::string_view name) const {
    const int known = scope_.defined(name);
    if (known >= 0) return known;
    if (predefined_value(name)) return 1;  // a -U name is known to the scope
    if (table_.certainly_defined_for(name, visible_here())) return 1;
    return undefined_here(name) ? 0 : -1;
  }

  // Notes whether the branch the innermost group enters, by directive `word` with condition
  // [rest, end), is one the inputs' own configuration leaves out: its condition is false
  // when the names no input defines are taken as undefined (as a compiler takes them), or
  // a branch before it is true so.
  void note_configuration(std::string_view word, std::size_t rest, std::size_t end) {
    Truth truth = Truth::kTrue;
    if (word == "if" || word == "elif") {
      const std::string_view guarded = negated_name(rest, end);
      truth = word == "if" && !guarded.empty() && defines_next(end, guarded)
                  ? Truth::kTrue
                  : condition(rest, end, true);
    } else if (word == "ifdef" || word == "ifndef") {
      if (rest < end && tokens_[rest].kind == TokenKind::kIdentifier) {
        const int known = configured(tokens_[rest].text);
        const bool positive = word == "ifdef";
        if (!positive && known != 1 && defines_next(end, tokens_[rest].text)) {
          truth = Truth::kTrue;
        } else {
          truth = known < 0 ? Truth::kUnknown
                            : ((known == 1) == positive ? Truth::kTrue : Truth::kFalse);
        }
      } else {
        truth = Truth::kUnknown;
      }
    }
    Group& group = groups_.back();
    group.left_out = group.outer_left_out || group.earlier_taken || truth == Truth::kFalse;
    group.taken = group.outer_taken && !group.earlier_taken && truth == Truth::kTrue;
    if (truth == Truth::kTrue) group.earlier_taken = true;
  }

  void end_group(const Token& at) {
    end_branch(true);
    const Group& group = groups_.back();
    if (group.marked && group.outer_active) marker(TokenKind::kBranchEnd, at, group);
    groups_.pop_back();
  }

  // Notes that `name` is about to change in each group of undecided branches around it:
  // the innermost kMostTracked, each for its first kMostSaved names, so that hostile
  // nesting stays linear (past them a name stays in force as the branch left it).
  void save(std::string_view name) {
    constexpr std::size_t kMostTracked = 8;
    constexpr std::size_t kMostSaved = 1024;
    std::size_t tracked = 0;
    for (auto group = groups_.rbegin(); group != groups_.rend() && tracked < kMostTracked;
         ++group) {
      if (!group->marked || !group->outer_active || group->branches == 0) continue;
      ++tracked;
      const auto found = group->saved_at.find(name);
      if (found != group->saved_at.end()) {
        group->saved[found->second].branch = group->branches;
      } else if (group->saved.size() < kMostSaved) {
        const std::optional<Macro> before = scope_.own(name);
        group->saved_at.emplace(name, group->saved.size());
        group->saved.push_back({name, before, before, group->branches});
      }
    }
  }

  // Gives `name` the meaning `macro` again, in the scope and for the expansion.
  void restore(std::string_view name, const std::optional<Macro>& macro) {
    scope_.restore(name, macro);
    changes_.push_back(
        ScopeChange{kept_.size(), name, macro.value_or(Macro{}), true, macro.has_value()});
  }

  // Starts the next branch of the innermost group, when it is kept as one of several.
  void start_branch() {
    Group& group = groups_.back();
    if (group.marked && group.outer_active && group.kept) ++group.branches;
  }

  // Ends the current branch of the innermost group (`last`: at its #endif). The branches of
  // an undecided group exclude each other: each starts from the meanings before the group.
  // After it, a name keeps what the last branch that set it made of it (the guess made when
  // nothing decides), unless that is a macro beside a function of its name in another
  // branch (MacroDefinition::beside_function): then the function is what a call finds.
  void end_branch(bool last) {
    Group& group = groups_.back();
    if (!group.marked || !group.outer_active) return;
    for (Saved& saved : group.saved) {
      if (group.kept && saved.branch == group.branches) saved.last = scope_.own(saved.name);
      if (!last) {
        restore(saved.name, saved.before);
        continue;
      }
      const bool beside = saved.last && saved.last->definition != nullptr &&
                          saved.last->definition->beside_function;
      restore(saved.name, beside ? saved.before : saved.last);
    }
  }

  // Whether the directive after the one ending at `end` is `#define name`: an include
  // guard, or a default given when the build gives none.
  [[nodiscard]] bool defines_next(std::size_t end, std::string_view name) const {
    const std::size_t at = end + 1;
    return at + 2 < tokens_.size() && tokens_[at].kind == TokenKind::kDirective &&
           names(tokens_[at + 1], "define") && names(tokens_[at + 2], name);
  }

  // The truth of an #if or #elif over tokens [begin, end), `defined` taken first; with
  // `configuration`, in the inputs' own configuration (configured()).
  Truth condition(std::size_t begin, std::size_t end, bool configuration = false) {
    std::vector<Item> items;
    for (std::size_t i = begin; i < end; ++i) {
      Item item;
      item.token = tokens_[i];
      if (names(tokens_[i], "defined")) {
        std::size_t at = i + 1;
        const bool parenthesized = at < end && is(tokens_[at], "(");
        if (parenthesized) ++at;
        if (at < end && tokens_[at].kind == TokenKind::kIdentifier) {
          const int known =
              configuration ? configured(tokens_[at].text) : known_here(tokens_[at].text);
          item.token.kind = TokenKind::kNumber;
          item.token.text = known == 1 ? "1" : "0";
          item.unknown = known < 0;
          if (parenthesized) ++at;
          i = at;
        }
      } else if ((configuration || compiled_in_context()) &&
                 tokens_[i].kind == TokenKind::kIdentifier &&
                 scope_.lookup(tokens_[i].text).definition == nullptr &&
                 scope_.defined(tokens_[i].text) < 0) {
        // A name that is no macro here: the compiler's value, or 0 for one no input
        // defines, as a compiler reads it (in the configuration, or in a unit compiled).
        const std::optional<std::string_view> value = predefined_value(tokens_[i].text);
        if (value) {
          item.token.kind = TokenKind::kNumber;
          item.token.text = *value;
        } else if ((configuration ? undefined_here(tokens_[i].text)
                                  : undefined_in_unit(tokens_[i].text)) &&
                   (i + 1 >= end || !is(tokens_[i + 1], "("))) {
          item.token.kind = TokenKind::kNumber;
          item.token.text = "0";
        }
      }
      items.push_back(item);
    }
    return evaluate(conditions_.expand_condition(std::move(items)));
  }

  // The negated name of `#if !defined X` or `#if !defined(X)`, or "".
  [[nodiscard]] std::string_view negated_name(std::size_t begin, std::size_t end) const {
    const std::size_t count = end - begin;
    if ((count == 3 || count == 5) && is(tokens_[begin], "!") &&
        names(tokens_[begin + 1], "defined")) {
      const Token& name = tokens_[count == 3 ? begin + 2 : begin + 3];
      if (name.kind == TokenKind::kIdentifier) return name.text;
    }
    return {};
  }

  void directive(std::size_t hash, std::size_t end) {
    const std::size_t name_at = hash + 1;
    if (name_at >= end || tokens_[name_at].kind != TokenKind::kIdentifier) return;
    const Token& name = tokens_[name_at];
    const std::string_view word = name.text;
    const std::size_t rest = name_at + 1;
    if (word == "if" || word == "ifdef" || word == "ifndef") {
      Group group;
      group.outer_active = active();
      group.outer_conditional = conditional();
      group.outer_left_out = !groups_.empty() && groups_.back().left_out;
      group.outer_taken = groups_.empty() || groups_.back().taken;
      groups_.push_back(group);
      if (!group.outer_active) return;
      note_configuration(word, rest, end);
      Truth truth = Truth::kUnknown;
      if (word == "if") {
        const std::string_view guarded = negated_name(rest, end);
        if (!guarded.empty() && defines_next(end, guarded)) {
          truth = defined_so_far(guarded) ? Truth::kFalse : Truth::kTrue;
        } else {
          truth = condition(rest, end);
        }
      } else if (rest < end && tokens_[rest].kind == TokenKind::kIdentifier) {
        const int known = known_here(tokens_[rest].text);
        const bool positive = word == "ifdef";
        if (!positive && known != 1 && defines_next(end, tokens_[rest].text)) {
          truth = defined_so_far(tokens_[rest].text) ? Truth::kFalse : Truth::kTrue;
        } else if (known >= 0) {
          truth = (known == 1) == positive ? Truth::kTrue : Truth::kFalse;
        }
      }
      branch(truth, name);
      start_branch();
      return;
    }
    if (word == "elif" || word == "else") {
      if (groups_.empty()) return;
      end_branch(false);
      const Group& group = groups_.back();
      if (!group.outer_active || group.done) {
        groups_.back().kept = false;
        return;
      }
      note_configuration(word, rest, end);
      branch(word == "else" ? Truth::kTrue : condition(rest, end), name);
      start_branch();
      return;
    }
    if (word == "endif") {
      if (!groups_.empty()) end_group(name);
      return;
    }
    if (!active()) return;
    if (word == "include" || word == "include_next" || word == "import") {
      include(rest, end);
      return;
    }
    if ((word == "define" || word == "undef") && rest < end &&
        tokens_[rest].kind == TokenKind::kIdentifier) {
      const std::string_view macro = tokens_[rest].text;
      Macro meaning;
      bool keeps = false;
      if (word == "define") {
        meaning = scope_.own_definition(macro, file_, tokens_[rest].line,
                                        tokens_.subspan(rest, end - rest));
      } else {
        meaning.certain = true;
      }
      if (conditional()) {
        // Under an undecided condition: expanded as defined, unknown to conditions; an
        // #undef there keeps the definition before it, unless the branch is the one the
        // inputs' own configuration reads (zlib's `#else #undef gzgetc` after an
        // `#ifdef Z_PREFIX_SET` that only a left-out branch defines); a #define in a branch
        // the configuration leaves out (`#ifdef Z_PREFIX` with Z_PREFIX defined nowhere)
        // keeps it too. What is kept so is no meaning of the branch's own.
        if (word == "undef") {
          keeps = !groups_.back().taken;
        } else {
          keeps = meaning.definition != nullptr && !meaning.definition->live;
        }
        if (keeps) meaning = scope_.lookup(macro);
        if (word == "undef" && !keeps) meaning = Macro{};
        meaning.certain = false;
      }
      if (!keeps) save(macro);
      scope_.set(macro, meaning);
      changes_.push_back(ScopeChange{kept_.size(), macro, meaning});
    }
  }

  std::span<const Token> tokens_;
  std::span<const std::uint32_t> visible_;
  const UnitContext* context_;
  std::uint32_t unit_;            // the file preprocessed
  std::uint32_t file_;            // the file whose tokens are being read: it, or a header
  std::size_t depth_ = 0;         // headers read in place around the tokens being read
  std::size_t readings_ = 0;      // headers read in place so far
  bool directives_only_ = false;  // the header being read gives its directives only
  const PreprocessOptions& options_;
  const MacroTable& table_;
  Preprocessed& out_;
  MacroScope scope_;
  Expander conditions_;
  std::vector<Group> groups_;
  std::vector<Item> kept_;
  std::vector<ScopeChange> changes_;
};

}  // namespace

Preprocessed preprocess(std::span<const Token> tokens, const MacroTable& table, std::uint32_t file,
                        std::span<const std::uint32_t> visible, const PreprocessOptions& options,
                        const UnitContext* context) {
  Preprocessed out;
  Preprocessor preprocessor(tokens, table, file, visible, options, out, context);
  preprocessor.run();
  MacroScope scope(table, file, visible, options, out.made);
  preprocessor.expand(scope);
  return out;
}

}  // namespace corvane::reader

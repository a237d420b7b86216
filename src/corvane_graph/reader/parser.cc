#include "corvane_graph/reader/parser.h"

#include <algorithm>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "corvane_graph/model/name_table.h"
#include "corvane_graph/reader/c_words.h"
#include "corvane_graph/reader/declarator.h"

namespace corvane::reader {
namespace {

constexpr std::uint32_t kNone = UINT32_MAX;
// The most tokens of one declaration looked at when its '{' or ';' comes: enough for any
// declarator, and a bound on the work a declaration without end can cause.
constexpr std::size_t kDeclarationWindow = 4096;

[[nodiscard]] bool is(const Token& t, std::string_view text) {
  return t.kind == TokenKind::kPunctuator && t.text.size() == text.size() && t.text[0] == text[0] &&
         t.text == text;
}

// Where the parser is: between declarations, in a function's body, in braces at file scope
// that are no body (struct members, an unknown block), or in an initializer.
enum class Mode : std::uint8_t { kFile, kBody, kSkip, kInitializer };

// Everything a branch of a condition can change; saved and restored at its markers.
struct State {
  Mode mode = Mode::kFile;
  bool record_in_skip = false;       // a kSkip block whose names are recorded (no struct body)
  int depth = 0;                     // braces open
  int scope_depth = 0;               // kBody, kSkip, kInitializer: the depth they started at
  std::uint32_t definition = kNone;  // the open definition's index in the names
  // The declaration being gathered at file scope: the last of its tokens in a list that
  // shares its beginnings with saved states, and its parenthesis depth.
  std::uint32_t declaration = kNone;
  int declaration_parens = 0;
  std::uint32_t serial = 0;  // the body or initializer whose references are recorded
};

class Parser {
 public:
  Parser(std::span<const Token> tokens,
         const std::function<std::string_view(std::uint32_t)>& macro_name,
         std::span<const Definer> definers, std::span<const std::uint32_t> unexpanded)
      : tokens_(tokens), macro_name_(macro_name), definers_(definers), unexpanded_(unexpanded) {}

  ScannedFile run(std::uint32_t last_line) {
    for (std::size_t k = 0; k < tokens_.size(); ++k) step(k);
    if (last_line == 0 && !tokens_.empty()) last_line = tokens_.back().line;
    for (ScannedFile::Name& name : out_.names) {
      if (name.definition && name.end_or_column == 0) {
        name.end_or_column = std::max(last_line, name.line);
      }
    }
    if (!dropped_.empty()) {
      dropped_.resize(out_.names.size(), false);
      std::vector<ScannedFile::Name> kept;
      kept.reserve(out_.names.size());
      for (std::size_t i = 0; i < out_.names.size(); ++i) {
        if (!dropped_[i]) kept.push_back(out_.names[i]);
      }
      out_.names = std::move(kept);
    }
    return std::move(out_);
  }

 private:
  struct Frame {
    State saved;
    std::optional<State> first_end;
    std::size_t names_at_begin = 0;
  };
  struct Link {
    std::uint32_t token = 0;
    std::uint32_t previous = kNone;
  };

  void step(std::size_t k) {
    const Token& t = tokens_[k];
    switch (t.kind) {
      case TokenKind::kBranchBegin:
        frames_.push_back({s_, std::nullopt, out_.names.size()});
        return;
      case TokenKind::kBranchNext:
        if (frames_.empty()) return;
        if (!frames_.back().first_end) {
          frames_.back().first_end = s_;
        } else {
          leave_branch(frames_.back(), frames_.back().saved, t);
        }
        s_ = frames_.back().saved;
        return;
      case TokenKind::kBranchEnd:
        if (frames_.empty()) return;
        if (frames_.back().first_end) {
          const State resumed = *frames_.back().first_end;
          leave_branch(frames_.back(), resumed, t);
          s_ = resumed;
        }
        frames_.pop_back();
        return;
      case TokenKind::kDirective:
        in_directive_ = true;
        return;
      case TokenKind::kDirectiveEnd:
        in_directive_ = false;
        return;
      default:
        break;
    }
    if (in_directive_) return;
    switch (s_.mode) {
      case Mode::kFile:
        at_file_scope(k);
        break;
      case Mode::kBody:
        in_body(k);
        break;
      case Mode::kSkip:
        in_skip(k);
        break;
      case Mode::kInitializer:
        in_initializer(k);
        break;
    }
  }

  // Leaves a branch whose state is given up for `resumed`: a definition the branch opened
  // and left open is one the first branch also opens (it is dropped, its calls go to that
  // one) or else ends at the marker.
  void leave_branch(const Frame& frame, const State& resumed, const Token& marker) {
    const std::uint32_t open = s_.definition;
    if (open == kNone || open < frame.names_at_begin || open == resumed.definition) return;
    if (resumed.definition != kNone) {
      if (dropped_.size() < out_.names.size()) dropped_.resize(out_.names.size(), false);
      dropped_[open] = true;
    } else {
      ScannedFile::Name& name = out_.names[open];
      name.end_or_column = std::max(marker.line, name.line);
    }
  }

  void at_file_scope(std::size_t k) {
    const Token& t = tokens_[k];
    if (t.kind == TokenKind::kPunctuator) {
      if (is(t, "(") || is(t, "[")) {
        ++s_.declaration_parens;
      } else if (is(t, ")") || is(t, "]")) {
        s_.declaration_parens = std::max(0, s_.declaration_parens - 1);
      } else if (is(t, ";")) {
        if (s_.declaration_parens == 0 && continues_kr_definition(declaration())) {
          append(k);
          return;
        }
        // A prototype: a reference from another file may bind to the function it declares.
        if (s_.declaration_parens == 0) {
          const std::span<const Token* const> d = declaration();
          if (const std::optional<Declarator> found = function_declarator(d)) {
            out_.declared.push_back(intern(d[found->name]->text));
          }
        }
        reset_declaration();
        return;
      } else if (is(t, "=") && s_.declaration_parens == 0) {
        s_.mode = Mode::kInitializer;
        s_.scope_depth = s_.depth;
        s_.serial = ++serials_;
        return;
      } else if (is(t, "{")) {
        open_brace();
        return;
      } else if (is(t, "}")) {
        if (s_.depth > 0) --s_.depth;
        reset_declaration();
        return;
      }
    }
    append(k);
  }

  // A '{' at file scope: a function's body, `extern "C" {`, or braces to skip.
  void open_brace() {
    const std::span<const Token* const> d = declaration();
    if (s_.declaration_parens == 0) {
      if (d.size() == 2 && d[0]->text == "extern" && d[1]->kind == TokenKind::kString) {
        ++s_.depth;
        reset_declaration();
        return;
      }
      if (const std::optional<DefinerCall> call = definer_call(d, definers_)) {
        const Definer& definer = definers_[call->definer];
        made_.push_back(definer.prefix + std::string(d[call->name]->text));
        ScannedFile::Name& entry = open_definition(*d[call->name], made_.back(), call->is_static);
        entry.via = intern(definer.macro) + 1;
        open_body();
        return;
      }
      if (const std::optional<Declarator> found = function_declarator(d)) {
        const Token& name = *d[found->name];
        open_definition(name, name.text, found->is_static);
        open_body();
        return;
      }
    }
    bool aggregate = false;
    if (s_.declaration_parens > 0) {
      // A parenthesis left open: the declaration is broken, the braces are read as a block.
      reset_declaration();
    } else {
      for (const Token* t : d) {
        if (t->text == "struct" || t->text == "union" || t->text == "enum") aggregate = true;
      }
    }
    s_.mode = Mode::kSkip;
    s_.record_in_skip = !aggregate;
    s_.scope_depth = s_.depth++;
    s_.serial = ++serials_;
  }

  void open_body() {
    s_.mode = Mode::kBody;
    s_.scope_depth = s_.depth++;
    s_.serial = ++serials_;
    reset_declaration();
  }

  void in_body(std::size_t k) {
    const Token& t = tokens_[k];
    if (t.kind == TokenKind::kIdentifier) {
      name_in_code(k, false);
    } else if (is(t, "{")) {
      ++s_.depth;
    } else if (is(t, "}")) {
      if (--s_.depth > s_.scope_depth) return;
      // A brace that a macro's argument brings back can stand on a line before the name
      // (`#define F(x) x)x` / `F(}` / `l(){)`): the body ends no earlier than it begins.
      ScannedFile::Name& name = out_.names[s_.definition];
      if (name.end_or_column == 0) name.end_or_column = std::max(t.line, name.line);
      s_.definition = kNone;
      s_.mode = Mode::kFile;
      s_.depth = s_.scope_depth;
      reset_declaration();
    }
  }

  void in_skip(std::size_t k) {
    const Token& t = tokens_[k];
    if (t.kind == TokenKind::kIdentifier) {
      if (s_.record_in_skip) name_in_code(k, true);
    } else if (is(t, "{")) {
      ++s_.depth;
    } else if (is(t, "}")) {
      if (--s_.depth > s_.scope_depth) return;
      // The declaration goes on after an aggregate's braces: `struct s { ... } x;`. Other
      // braces end what stood before them, as a body does: its specifiers (a `static`) do
      // not pass to the next declaration.
      s_.mode = Mode::kFile;
      s_.depth = s_.scope_depth;
      if (s_.record_in_skip) reset_declaration();
    }
  }

  void in_initializer(std::size_t k) {
    const Token& t = tokens_[k];
    if (t.kind == TokenKind::kIdentifier) {
      name_in_code(k, true);
    } else if (is(t, "{")) {
      ++s_.depth;
    } else if (is(t, "}")) {
      if (s_.depth > s_.scope_depth) {
        --s_.depth;
        return;
      }
      // More braces closed than the initializer opened.
      s_.mode = Mode::kFile;
      at_file_scope(k);
    } else if (is(t, ";") && s_.depth == s_.scope_depth) {
      s_.mode = Mode::kFile;
      reset_declaration();
    }
  }

  [[nodiscard]] const Token* at(std::size_t k, std::ptrdiff_t offset) const {
    const std::ptrdiff_t i = static_cast<std::ptrdiff_t>(k) + offset;
    if (i < 0 || static_cast<std::size_t>(i) >= tokens_.size()) return nullptr;
    return &tokens_[static_cast<std::size_t>(i)];
  }

  [[nodiscard]] static bool is_punct(const Token* t, std::string_view text) {
    return t != nullptr && is(*t, text);
  }

  // An identifier in a body or an initializer: a call, an indirect call, a reference or
  // none of them.
  void name_in_code(std::size_t k, bool file_scope) {
    const Token& t = tokens_[k];
    const Token* before = at(k, -1);
    const Token* after = at(k, 1);
    const bool member = is_punct(before, ".") || is_punct(before, "->");
    const bool called = is_punct(after, "(");
    // `(name)(`, `(*name)(`, `(p->name)(`: a name in parentheses that are then called.
    const bool parenthesized_call = is_punct(after, ")") && is_punct(at(k, 2), "(");
    if (member) {
      if (called || parenthesized_call) record(t, CallKind::kIndirect, file_scope);
      return;
    }
    if (is_reserved_word(t.text)) return;
    if (called) {
      if (declares(k)) return;
      record(t, CallKind::kDirect, file_scope);
      return;
    }
    if (parenthesized_call) {
      if (is_punct(before, "*") && is_punct(at(k, -2), "(")) {
        record(t, CallKind::kIndirect, file_scope);
        return;
      }
      if (is_punct(before, "(") && !ends_operand(at(k, -2))) {
        // `(u64)(x)` is a cast.
        if (!looks_like_type_name(t.text)) record(t, CallKind::kDirect, file_scope);
        return;
      }
    }
    if (takes_value(at(k, past_casts(k))) && ends_value(after)) {
      const std::uint32_t id = intern(t.text);
      if (reference_seen_.size() <= id) reference_seen_.resize(id + 1, 0);
      if (reference_seen_[id] == s_.serial) return;
      reference_seen_[id] = s_.serial;
      record(t, CallKind::kReference, file_scope);
    }
  }

  // Returns the offset from `k` of the token before the casts that the name at `k` follows,
  // -1 when it follows none: `(void *)(unsigned long)handler` is a reference.
  [[nodiscard]] std::ptrdiff_t past_casts(std::size_t k) const {
    std::ptrdiff_t back = -1;
    while (is_punct(at(k, back), ")")) {
      std::ptrdiff_t open = back - 1;
      bool typed = false;
      const Token* t = at(k, open);
      for (; t != nullptr && (t->kind == TokenKind::kIdentifier || is(*t, "*"));
           t = at(k, --open)) {
        typed = typed || is(*t, "*") || is_reserved_word(t->text) || looks_like_type_name(t->text);
      }
      if (!typed || open == back - 1 || !is_punct(t, "(")) break;
      back = open - 1;
    }
    return back;
  }

  // Returns true when the name at `k` follows a type, `int helper(void);` or
  // `static char *other(int);` in a body: a declaration, no call.
  [[nodiscard]] bool declares(std::size_t k) const {
    std::ptrdiff_t back = -1;
    while (is_punct(at(k, back), "*")) --back;
    const Token* type = at(k, back);
    return type != nullptr && type->kind == TokenKind::kIdentifier && is_type_word(type->text);
  }

  // Returns true when `t` ends an operand that a following '(' calls: `f (x)(y)` passes
  // (x) to f.
  [[nodiscard]] static bool ends_operand(const Token* t) {
    if (t == nullptr) return false;
    if (t->kind == TokenKind::kIdentifier) return !is_reserved_word(t->text);
    return is(*t, ")") || is(*t, "]");
  }

  [[nodiscard]] static bool takes_value(const Token* t) {
    if (t == nullptr) return false;
    if (t->kind == TokenKind::kIdentifier) return t->text == "return";
    if (t->kind != TokenKind::kPunctuator || t->text.size() != 1) return false;
    switch (t->text[0]) {
      case '=':
      case ',':
      case '(':
      case '&':
      case '?':
      case ':':
      case '{':
        return true;
      default:
        return false;
    }
  }

  [[nodiscard]] static bool ends_value(const Token* t) {
    if (t == nullptr || t->kind != TokenKind::kPunctuator || t->text.size() != 1) return false;
    switch (t->text[0]) {
      case ',':
      case ')':
      case ';':
      case '}':
      case ':':
        return true;
      default:
        return false;
    }
  }

  // Returns the index of `name` among the file's distinct names, adding it when new.
  std::uint32_t intern(std::string_view name) { return distinct_.intern(name); }

  // Returns the `via` of a name made by `t`: its macro's distinct index plus one, or 0.
  std::uint32_t via_of(const Token& t) {
    if (t.macro == kNoMacro || !macro_name_) return 0;
    const auto [found, added] = macro_distinct_.try_emplace(t.macro, 0);
    if (added) found->second = intern(macro_name_(t.macro)) + 1;
    return found->second;
  }

  // Records `text` (the token's own unless given) at the place of `t`.
  ScannedFile::Name& record(const Token& t, CallKind kind, bool file_scope,
                            std::string_view text = {}) {
    ScannedFile::Name entry = distinct_.name_of(intern(text.empty() ? t.text : text));
    entry.line = t.line;
    entry.end_or_column = t.column;
    entry.kind = kind;
    entry.conditional = t.conditional;
    entry.left_out = t.left_out;
    entry.file_scope = file_scope;
    entry.via = via_of(t);
    entry.unexpanded =
        !unexpanded_.empty() && std::binary_search(unexpanded_.begin(), unexpanded_.end(),
                                                   static_cast<std::uint32_t>(&t - tokens_.data()));
    out_.names.push_back(entry);
    return out_.names.back();
  }

  ScannedFile::Name& open_definition(const Token& t, std::string_view name, bool is_static) {
    ScannedFile::Name& entry = record(t, CallKind::kDirect, false, name);
    entry.definition = true;
    entry.end_or_column = 0;
    entry.column = t.column;
    entry.is_static = is_static;
    s_.definition = static_cast<std::uint32_t>(out_.names.size() - 1);
    return entry;
  }

  void append(std::size_t k) {
    links_.push_back({static_cast<std::uint32_t>(k), s_.declaration});
    s_.declaration = static_cast<std::uint32_t>(links_.size() - 1);
  }

  void reset_declaration() {
    s_.declaration = kNone;
    s_.declaration_parens = 0;
  }

  // Returns the tokens of the declaration being gathered, at most the last window of them.
  std::span<const Token* const> declaration() {
    window_.clear();
    for (std::uint32_t l = s_.declaration; l != kNone && window_.size() < kDeclarationWindow;
         l = links_[l].previous) {
      window_.push_back(&tokens_[links_[l].token]);
    }
    std::reverse(window_.begin(), window_.end());
    return window_;
  }

  std::span<const Token> tokens_;
  const std::function<std::string_view(std::uint32_t)>& macro_name_;
  std::span<const Definer> definers_;
  std::span<const std::uint32_t> unexpanded_;
  std::deque<std::string> made_;  // names made by definers: the keys of `distinct_` view them
  ScannedFile out_;
  DistinctNames distinct_{out_};
  std::unordered_map<std::uint32_t, std::uint32_t> macro_distinct_;
  std::vector<std::uint32_t> reference_seen_;  // by distinct name: the serial last recorded
  std::vector<bool> dropped_;                  // by name: left out of the result
  std::vector<Link> links_;
  std::vector<const Token*> window_;
  std::vector<Frame> frames_;
  State s_;
  std::uint32_t serials_ = 0;
  bool in_directive_ = false;
};

}  // namespace

ScannedFile parse(std::span<const Token> tokens,
                  const std::function<std::string_view(std::uint32_t)>& macro_name,
                  std::uint32_t last_line, std::span<const Definer> definers,
                  std::span<const std::uint32_t> unexpanded) {
  return Parser(tokens, macro_name, definers, unexpanded).run(last_line);
}

}  // namespace corvane::reader

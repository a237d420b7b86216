#include "corvane_graph/reader/parser.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "corvane_graph/model/name_table.h"
#include "corvane_graph/reader/lexer.h"

namespace corvane::reader {
namespace {

// The names of `scanned`, one per record: "def f 1-3 static", "call g 2:5", "ind p 2:9",
// "ref h 3:12", with " cond", " file" and " via N" (its macro's distinct index plus one)
// when they hold, joined by " | ".
std::string render(const ScannedFile& scanned) {
  std::string out;
  for (const ScannedFile::Name& name : scanned.names) {
    if (!out.empty()) out += " | ";
    if (name.definition) {
      out += "def ";
    } else {
      constexpr std::string_view kKinds[] = {"call ", "ind ", "ref "};
      out += kKinds[static_cast<std::size_t>(name.kind)];
    }
    out += scanned.text(name);
    out += ' ' + std::to_string(name.line) + (name.definition ? '-' : ':') +
           std::to_string(name.end_or_column);
    if (name.is_static) out += " static";
    if (name.conditional) out += " cond";
    if (name.file_scope) out += " file";
    if (name.via != 0) out += " via " + std::to_string(name.via);
  }
  return out;
}

// Lexes `text` and turns its test markers into what the preprocessor makes: `@if`,
// `@else` and `@endif` into branch markers (the tokens between marked conditional), and
// `@m` ... `@/m` around tokens made by macro 0.
std::vector<Token> tokens_of(const Lexed& lexed) {
  std::vector<Token> out;
  int branches = 0;
  bool in_macro = false;
  const std::vector<Token>& in = lexed.tokens;
  for (std::size_t k = 0; k < in.size(); ++k) {
    Token t = in[k];
    if (t.kind == TokenKind::kOther && t.text == "@" && k + 1 < in.size()) {
      const std::string_view word = in[k + 1].text;
      Token marker = t;
      ++k;
      if (word == "if") {
        marker.kind = TokenKind::kBranchBegin;
        ++branches;
      } else if (word == "else") {
        marker.kind = TokenKind::kBranchNext;
      } else if (word == "endif") {
        marker.kind = TokenKind::kBranchEnd;
        --branches;
      } else if (word == "m") {
        in_macro = true;
        continue;
      } else if (word == "/" && k + 1 < in.size()) {
        ++k;
        in_macro = false;
        continue;
      }
      out.push_back(marker);
      continue;
    }
    t.conditional = branches > 0;
    if (in_macro) t.macro = 0;
    out.push_back(t);
  }
  return out;
}

std::string parsed(std::string_view text) {
  const Lexed lexed = lex(text);
  const std::vector<Token> tokens = tokens_of(lexed);
  return render(parse(tokens, [](std::uint32_t) { return std::string_view("EXPANDER"); }));
}

struct Case {
  std::string_view text;
  std::string_view names;
};

void check(std::span<const Case> cases) {
  for (const Case& c : cases) EXPECT_EQ(parsed(c.text), c.names) << c.text;
}

TEST(Parser, Definitions) {
  const Case cases[] = {
      {"int f(void)\n{\n  g();\n}\n", "def f 1-4 | call g 3:3"},
      {"static int f(int a) { return a; }", "def f 1-1 static | ref a 1:30"},
      {"static inline const char *name(int x) { }", "def name 1-1 static"},
      {"struct s f(void) {}", "def f 1-1"},
      {"int f(void);\nint g(int (*cb)(int));\nint x;", ""},
      // Names in parentheses, as lua writes them.
      {"LUALIB_API lua_State *(luaL_newstate) (void) {\n  lua_newstate(l_alloc, NULL);\n}",
       "def luaL_newstate 1-3 | call lua_newstate 2:3 | ref l_alloc 2:16 | ref NULL 2:25"},
      // K&R parameter declarations, as zlib writes them.
      {"int ZEXPORT compress(dest, destLen, source)\n  Bytef *dest;\n  uLongf *destLen;\n"
       "  const Bytef *source;\n{\n  return compress2(dest, destLen);\n}\nint after(x) int x; {}",
       "def compress 1-7 | call compress2 6:10 | ref dest 6:20 | ref destLen 6:26 | "
       "def after 8-8"},
      {"int old(a, b)\nint a;\nchar *b;\n{ use(a); }", "def old 1-4 | call use 4:3 | ref a 4:7"},
      {"static void f(x) __acquires(x);\nint g(void) { }", "def g 2-2"},
      // A prototype with bare parameter names is no K&R head.
      {"int p(size_t);\nint q(void) { r(); }", "def q 2-2 | call r 2:15"},
      // Annotations between the parameters and the body.
      {"void f(void) __acquires(x) __releases(y)\n{ g(); }", "def f 1-2 | call g 2:3"},
      {"void f(int) __attribute__((noreturn)) { g(); }", "def f 1-1 | call g 1:41"},
      {"SEC(\"kprobe\") int prog(void *ctx) { }", "def prog 1-1"},
      {"static int __init __printf(3, 4)\nappend(char **p, const char *fmt, ...)\n{\n}",
       "def append 2-4 static"},
      {"__attribute__((cold)) static void f(void) { }", "def f 1-1 static"},
      // A function returning a function pointer.
      {"void (*signal(int sig, void (*func)(int)))(int) {\n  return func;\n}",
       "def signal 1-3 | ref func 2:10"},
      // No definitions: aggregates, initializers, attributes before a tag.
      {"struct s { int (*open)(const char *); int x; };", ""},
      {"struct __attribute__((__packed__)) x { int a(b); } v;", ""},
      {"typedef union { struct { int a; } in; } u;\nint f(void) { g(); }",
       "def f 2-2 | call g 2:15"},
      {"enum e { A = 1, B } f(void) {}", "def f 1-1"},
      // Braces that are no body nor aggregate end the declaration before them.
      {"static void * 0 { return 0; }\nint grow(int n) { }", "def grow 2-2"},
      {"struct ops o = { .open = do_open, .close = f(x) };",
       "ref do_open 1:26 file | call f 1:44 file | ref x 1:46 file"},
      {"static const struct cmd table[] = {\n  {\"ping\", pingCommand, 2},\n  {\"get\", "
       "getCommand, "
       "1},\n};\nint main(void) {}",
       "ref pingCommand 2:12 file | ref getCommand 3:11 file | def main 5-5"},
      // extern "C" braces stay file scope.
      {"extern \"C\" {\nint f(void) { g(); }\n}\nint h(void) {}",
       "def f 2-2 | call g 2:15 | def h 4-4"},
  };
  check(cases);
}

TEST(Parser, CallsAndReferences) {
  const Case cases[] = {
      {"void f(void) {\n  if (x) g(a);\n  while (h()) return k(sizeof(int));\n}",
       "def f 1-4 | ref x 2:7 | call g 2:10 | ref a 2:12 | call h 3:10 | call k 3:22"},
      {"void f(void) { p->read(1); s.write(2); (*fp)(3); (gp)(4); t[i](5); m()(6); }",
       "def f 1-1 | ind read 1:19 | ind write 1:30 | ind fp 1:42 | call gp 1:51 | call m 1:68"},
      // Casts: a name that reads as a type in parentheses before '('.
      {"void f(void) { x = (u64)(a) + (size_t)(b) + (DWORD)(c) + (__le32)(d) + (us)(e); }",
       "def f 1-1 | ref a 1:26 | ref b 1:40 | ref c 1:53 | ref d 1:67 | call us 1:73 | "
       "ref e 1:77"},
      {"void f(void) { (p->cb)(1); (*s.op)(2); g (x)(y); }",
       "def f 1-1 | ind cb 1:20 | ind op 1:32 | call g 1:40 | ref x 1:43 | ref y 1:46"},
      {"void f(void) {\n  signal(SIGINT, handler);\n  q = &closepaux;\n  return cmp;\n}",
       "def f 1-5 | call signal 2:3 | ref SIGINT 2:10 | ref handler 2:18 | ref closepaux 3:8 | "
       "ref cmp 4:10"},
      {"void f(void) { a(x, x); b(x); } void g(void) { c(x); }",
       "def f 1-1 | call a 1:16 | ref x 1:18 | call b 1:25 | def g 1-1 | call c 1:48 | "
       "ref x 1:50"},
      {"void f(void) { int helper(void); static char *other(int); helper(); }",
       "def f 1-1 | call helper 1:59"},
      // A name after casts is a reference; after a condition or a call, none.
      {"void f(void) { r((void *)(unsigned long)a, (struct s *)b, (int)c); if (x) d; }",
       "def f 1-1 | call r 1:16 | ref a 1:41 | ref b 1:56 | ref c 1:64 | ref x 1:72"},
      {"void f(void) { x = c ? on : off; a.b = v; }",
       "def f 1-1 | ref on 1:24 | ref off 1:29 | ref v 1:40"},
      {"void f(void) { switch (n) { case K: g(); } __asm__ volatile (\"x\"); typeof(a) b; }",
       "def f 1-1 | ref n 1:24 | call g 1:37 | ref a 1:75"},
  };
  check(cases);
}

TEST(Parser, MacrosAndConditions) {
  const Case cases[] = {
      {"@m int f(void) @/ m { g(); }", "def f 1-1 via 2 | call g 1:23"},
      {"void f(void) { @m log_message(x) @/ m; }",
       "def f 1-1 | call log_message 1:19 via 3 | ref x 1:31 via 3"},
      // Each branch is read; the braces of the first are kept.
      {"@if\nint put(long c) {\n@else\nint put(int c) {\n@endif\n  return emit(c);\n}\n"
       "int main(void) { put(1); }",
       "def put 2-7 cond | call emit 6:10 | ref c 6:15 | def main 8-8 | call put 8:18"},
      {"void f(void) {\n@if\n  if (a) { x();\n@else\n  if (b) { y();\n@endif\n  }\n}\n"
       "void g(void) {}",
       "def f 1-8 | ref a 3:7 cond | call x 3:12 cond | ref b 5:7 cond | call y 5:12 cond | "
       "def g 9-9"},
      {"void f(void) {\n@if\n  one(); }\n@else\n  two(); }\n@endif\nvoid g(void) {}",
       "def f 1-3 | call one 3:3 cond | call two 5:3 cond | def g 7-7"},
      {"@if\n@if\nint a(void) {\n@endif\n@else\nint b(void) {\n@endif\n}\nint c(void) {}",
       "def a 3-8 cond | def c 9-9"},
      {"int x;\n@if\nint a(void) { y(); }\n@else\nint b(void) {\n@endif\nint c(void) {}",
       "def a 3-3 cond | call y 3:15 cond | def b 5-6 cond | def c 7-7"},
      {"@endif @else void f(void) {} @if", "def f 1-1"},
  };
  check(cases);
}

TEST(Parser, DefinersMakeTheirFunctionsNames) {
  const Definer definers[] = {
      {"SYSCALL_DEFINE3", "sys_"}, {"DEFINE_HOOK", ""}, {"OLD", "x"}, {"OLD", "new_"}};
  const auto with_definers = [&](std::string_view text) {
    const Lexed lexed = lex(text);
    const std::vector<Token> tokens = tokens_of(lexed);
    return render(parse(
        tokens, [](std::uint32_t) { return std::string_view("EXPANDER"); }, 0, definers));
  };
  // The definer's name is the file's first distinct name, or one after those before it.
  const Case cases[] = {
      {"SYSCALL_DEFINE3(read, unsigned int, fd, char __user *, buf, size_t, count)\n{\n"
       "  return ksys_read(fd, buf, count);\n}",
       "def sys_read 1-4 via 2 | call ksys_read 3:10 | ref fd 3:20 | ref buf 3:24 | "
       "ref count 3:29"},
      {"static DEFINE_HOOK(on_exit) { g(); }", "def on_exit 1-1 static via 2 | call g 1:31"},
      // The last definer given for a macro counts.
      {"OLD(f, int) {}", "def new_f 1-1 via 2"},
      {"@if\nSYSCALL_DEFINE3(write, int, fd) {\n@endif\n}", "def sys_write 2-4 cond via 2"},
      // No definer's: a prototype, a call in a body, a macro no definer names (it reads as
      // a K&R head), an argument that is no name.
      {"SYSCALL_DEFINE3(read, int, fd);", ""},
      {"void f(void) { DEFINE_HOOK(x); }", "def f 1-1 | call DEFINE_HOOK 1:16 | ref x 1:28"},
      {"OTHER(read, int, fd) {}", "def OTHER 1-1"},
      {"DEFINE_HOOK(1, x) {}", "def DEFINE_HOOK 1-1"},
  };
  for (const Case& c : cases) EXPECT_EQ(with_definers(c.text), c.names) << c.text;
  // Without definers the macro reads as the function defined.
  EXPECT_EQ(parsed("static DEFINE_HOOK(on_exit) { g(); }"),
            "def DEFINE_HOOK 1-1 static | call g 1:31");
}

TEST(Parser, HostileInputs) {
  const Case cases[] = {
      {"}}} int f(void) { g(); }", "def f 1-1 | call g 1:19"},
      {"int f(void) {\n  g(\n", "def f 1-2 | call g 2:3"},
      {"int f(int a {\n g(); }\nint h(void) { k(); }", "call g 2:2 file | def h 3-3 | call k 3:15"},
      {"((((", ""},
      {")))) ;;; int f(void) {}", "def f 1-1"},
      {"= { a, b", "ref a 1:5 file"},
      {"( { ) } ) int f(void) {}", "def f 1-1"},
  };
  check(cases);
  // Deep nesting and long declarations end without overflow.
  std::string deep = "int f(void) {";
  for (int i = 0; i < 100000; ++i) deep += "{(";
  deep += "g();";
  EXPECT_EQ(parsed(deep), "def f 1-1 | call g 1:200014");
  std::string wide;
  for (int i = 0; i < 20000; ++i) wide += "M(x) ";
  wide += "int f(void) { }";
  EXPECT_EQ(parsed(wide), "def f 1-1");
}

}  // namespace
}  // namespace corvane::reader

namespace corvane::reader {
namespace {

// Prototypes at file scope are noted, for references from other files; variables, types,
// definitions and declarations inside bodies are not.
TEST(Parser, NotesTheFunctionsAFileDeclares) {
  const Lexed lexed =
      lex("int f(int);\nstatic void (g)(void);\nint x;\ntypedef int t;\n"
          "struct s { int (*op)(int); };\nint h(void) { int k(void); }\nint old(a) int a; { }\n");
  const ScannedFile scanned = parse(lexed.tokens, [](std::uint32_t) { return std::string_view(); });
  // A name that only a prototype gives has no entry of its own: it is known by its hash.
  std::vector<std::size_t> declared;
  for (const std::uint32_t d : scanned.declared) declared.push_back(scanned.hashes.at(d));
  EXPECT_EQ(declared, (std::vector<std::size_t>{NameTable::hash_of("f"), NameTable::hash_of("g")}));
}

}  // namespace
}  // namespace corvane::reader

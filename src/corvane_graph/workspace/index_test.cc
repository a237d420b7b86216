#include "corvane_graph/workspace/index.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bytes/byte_sink.h"
#include "test_support.h"

namespace corvane {
namespace {

// A state of the files of `dir`, read as C, and what changing one of them asks.
class WorkspaceStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.write("util.h", "#define TWICE(x) helper(x)\nint helper(int x);\n");
    dir_.write("a.c", "#include \"util.h\"\nint a(void)\n{\n  return TWICE(1);\n}\n");
    dir_.write("b.c", "int helper(int x)\n{\n  return x;\n}\n");
    InputCollector collector(1, err_);
    collector.add({dir_.path().string()});
    state_ = load_workspace(
        collector.paths(), collector.taken(), {}, 1,
        {.err = err_, .progress = false, .err_is_terminal = false, .clock = {}, .on_file = {}});
  }
  // Returns the path the state knows the file `name` by, as the walk wrote it.
  [[nodiscard]] std::string path(const char* name) const {
    for (const GraphFile& f : state_->graph().files) {
      if (f.path.ends_with(name) && (f.path.size() == std::strlen(name) ||
                                     f.path[f.path.size() - std::strlen(name) - 1] == '/' ||
                                     f.path[f.path.size() - std::strlen(name) - 1] == '\\')) {
        return f.path;
      }
    }
    // A file the state does not have: beside the others.
    const std::string& any = state_->graph().files.front().path;
    return any.substr(0, any.find_last_of("/\\") + 1) + name;
  }
  // Returns the names `f` calls in the state's graph.
  [[nodiscard]] static std::vector<std::string> calls(const WorkspaceState& s, std::string_view f) {
    std::vector<std::string> names;
    for (FunctionId id : definitions_named(s.graph(), f)) {
      for (const Callee& c : s.graph().calls_of(id)) names.emplace_back(s.graph().names[c.name]);
    }
    return names;
  }

  testing::ScratchDir dir_;
  StringSink err_;
  std::shared_ptr<const WorkspaceState> state_;
};

TEST_F(WorkspaceStateTest, ReadsAFileThatKeepsItsDirectivesAgainAlone) {
  ASSERT_EQ(calls(*state_, "a"), (std::vector<std::string>{"helper"}));
  const WorkspaceState::Changed changed = state_->with_file(
      path("a.c"), "#include \"util.h\"\nint a(void)\n{\n  return TWICE(1) + b();\n}\n", {});
  ASSERT_EQ(changed.change, WorkspaceState::Change::kRead);
  // The macro of the header it includes is still expanded.
  EXPECT_EQ(calls(*changed.state, "a"), (std::vector<std::string>{"helper", "b"}));
  EXPECT_EQ(calls(*state_, "a"), (std::vector<std::string>{"helper"}));  // the old state stays
}

TEST_F(WorkspaceStateTest, AsksForEveryFileWhenADirectiveChangesMovesComesOrGoes) {
  using Change = WorkspaceState::Change;
  const auto change = [&](const char* name, std::optional<std::string_view> text) {
    return state_->with_file(path(name), text, {}).change;
  };
  EXPECT_EQ(change("util.h", "#define TWICE(x) other(x)\nint helper(int x);\n"), Change::kReadAll);
  EXPECT_EQ(change("a.c", "\n#include \"util.h\"\nint a(void) { return 0; }\n"), Change::kReadAll);
  EXPECT_EQ(change("new.h", "#define N 1\n"), Change::kReadAll);
  EXPECT_EQ(change("a.c", std::nullopt), Change::kReadAll);  // it included a header
  // A file with no directives comes and goes alone.
  EXPECT_EQ(change("b.c", std::nullopt), Change::kRead);
  const WorkspaceState::Changed added =
      state_->with_file(path("c.c"), "int c(void) { a(); }\n", {});
  ASSERT_EQ(added.change, Change::kRead);
  EXPECT_EQ(calls(*added.state, "c"), (std::vector<std::string>{"a"}));
  EXPECT_TRUE(added.state->find(path("c.c")));
}

TEST(DirectiveDigestTest, ChangesWithADirectiveOrItsLineOnly) {
  const std::string text = "#include <a.h>\n#define F(x) \\\n  g(x)\nint f(void) { return 1; }\n";
  const std::uint64_t digest = directive_digest(text);
  EXPECT_EQ(
      directive_digest("#include <a.h>\n#define F(x) \\\n  g(x)\nint f(void) { return 2; }\n"),
      digest);
  EXPECT_NE(
      directive_digest("#include <a.h>\n#define F(x) \\\n  h(x)\nint f(void) { return 1; }\n"),
      digest);                                       // a continuation line
  EXPECT_NE(directive_digest("\n" + text), digest);  // every directive a line down
  EXPECT_EQ(directive_digest("#include <a.h>\r\n#define F(x) \\\r\n  g(x)\r\nint f(void);\r\n"),
            digest);  // CR LF line ends
  EXPECT_EQ(directive_digest("int f(void) { return 1; }\n"), directive_digest(""));
}

}  // namespace
}  // namespace corvane

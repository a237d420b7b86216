#include "corvane_graph/lsp/uri.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/path_rules.h"

namespace corvane::lsp {
namespace {

TEST(UriTest, ReadsFileUrisOfThisMachine) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"file:///w/a%20b.c", "/w/a b.c"}, {"FILE://localhost/w/x.c", "/w/x.c"},
      {"file:///w/x.c#frag", "/w/x.c"},  {"file://other/w/x.c", std::nullopt},
      {"http://x/y", std::nullopt},      {"file:///w/%00.c", std::nullopt},
  };
  for (const auto& [uri, path] : cases) {
    if (kDrivePaths) continue;
    EXPECT_EQ(path_of_uri(uri), path) << uri;
  }
}

TEST(UriTest, WritesPathsBackAsTheyAreRead) {
  if (kDrivePaths) GTEST_SKIP() << "POSIX paths";
  const std::string path = "/w/a b/%x/é.c";
  EXPECT_EQ(uri_of_path(path), "file:///w/a%20b/%25x/%C3%A9.c");
  EXPECT_EQ(path_of_uri(uri_of_path(path)), path);
}

}  // namespace
}  // namespace corvane::lsp

#include "corvane_graph/writers/overview_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "graph_support.h"

namespace corvane {
namespace {

TEST(OverviewWriterTest, ReadsTheGroupings) {
  EXPECT_TRUE(parse_grouping("file")->by_file);
  EXPECT_FALSE(parse_grouping("dir")->by_file);
  EXPECT_EQ(parse_grouping("dir")->directories, kNoId);
  EXPECT_EQ(parse_grouping("dir:2")->directories, 2U);
  for (const char* bad : {"", "files", "dir:", "dir:0", "dir:-1", "dir:2x", "dir:4294967295",
                          "dir:99999999999", "Dir"}) {
    EXPECT_FALSE(parse_grouping(bad)) << bad;
  }
}

TEST(OverviewWriterTest, NamesTheGroupOfAPath) {
  struct Case {
    const char* path;
    const char* grouping;
    const char* group;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"a.c", "file", "a.c"},
           {"./fs/ramfs/inode.c", "file", "fs/ramfs/inode.c"},
           {"a.c", "dir", "."},
           {"./a.c", "dir:1", "."},
           {"fs/ramfs/inode.c", "dir", "fs/ramfs"},
           {"fs//ramfs/inode.c", "dir:1", "fs"},
           {"fs/ramfs/inode.c", "dir:2", "fs/ramfs"},
           {"fs/ramfs/inode.c", "dir:5", "fs/ramfs"},
           {"/src/x/y.c", "dir:1", "/src"},
           {"/y.c", "dir", "/"},
           {"fs/./a.c", "dir", "fs/."},
       }) {
    EXPECT_EQ(group_of(c.path, *parse_grouping(c.grouping)), c.group)
        << c.path << " " << c.grouping;
  }
}

TEST(OverviewWriterTest, CountsTheCallsBetweenGroups) {
  const CallGraph g = testing::graph_of({
      {"lib/a.c", "int a(void) { b(); b(); c(); puts(); }\nint b(void) { }\n"},
      {"lib/c.c", "int c(void) { d(); }\n"},
      {"main/\"q\".c", "int d(void) { a(); a(); b(); c(); }\nint m(void) { d(); }\n"},
      {"main/none.h", ""},
  });
  StringSink files;
  write_overview(g, *parse_grouping("file"), files);
  EXPECT_EQ(files.str(),
            "digraph \"corvane-graph\" {\n"
            "  graph [rankdir=LR];\n"
            "  node [shape=box, fontname=\"Helvetica\"];\n"
            "  edge [fontname=\"Helvetica\"];\n"
            "  g0 [label=\"lib/a.c\\n2 functions, 2 calls inside\"];\n"
            "  g1 [label=\"lib/c.c\\n1 function, 0 calls inside\"];\n"
            "  g2 [label=\"main/\\\"q\\\".c\\n2 functions, 1 call inside\"];\n"
            "  g0 -> g1 [xlabel=\"1\", penwidth=1];\n"
            "  g1 -> g2 [xlabel=\"1\", penwidth=1];\n"
            "  g2 -> g0 [xlabel=\"3\", penwidth=1];\n"
            "  g2 -> g1 [xlabel=\"1\", penwidth=1];\n"
            "}\n");
  StringSink dirs;
  write_overview(g, *parse_grouping("dir"), dirs);
  EXPECT_NE(dirs.str().find("  g0 [label=\"lib\\n3 functions, 3 calls inside\"];\n"
                            "  g1 [label=\"main\\n2 functions, 1 call inside\"];\n"
                            "  g0 -> g1 [xlabel=\"1\", penwidth=1];\n"
                            "  g1 -> g0 [xlabel=\"4\", penwidth=2];\n}\n"),
            std::string::npos)
      << dirs.str();
}

}  // namespace
}  // namespace corvane

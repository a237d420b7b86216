#include "corvane_graph/writers/html_page.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "corvane_graph/model/graph_builder.h"
#include "corvane_graph/writers/gzip.h"
#include "corvane_graph/writers/link_template.h"
#include "graph_support.h"
#include "test_support.h"

namespace corvane {
namespace {

using nlohmann::json;

std::string page_of(const CallGraph& g, const PageOptions& options = {}) {
  StringSink sink;
  EXPECT_TRUE(write_html_page(g, options, sink));
  return sink.str();
}

// Returns the text of the element that begins with `open`, up to its "</script>".
std::string element(const std::string& page, std::string_view open) {
  const std::size_t at = page.find(open);
  if (at == std::string::npos) return {};
  const std::size_t begin = at + open.size();
  return page.substr(begin, page.find("</script>", begin) - begin);
}

json data_of(const std::string& page) {
  return json::parse(element(page, R"(<script type="application/json" id="graph-data">)"));
}

// Returns the numbers of a column as the page reads it (see PageData::column).
std::vector<std::uint64_t> column(const json& text) {
  constexpr std::string_view kDigits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<std::uint64_t> out;
  std::uint64_t v = 0;
  int shift = 0;
  for (const char c : text.get<std::string>()) {
    const std::size_t d = kDigits.find(c);
    v |= std::uint64_t{d & 31U} << shift;
    shift += 5;
    if (d < 32) {
      out.push_back(v);
      v = 0;
      shift = 0;
    }
  }
  return out;
}

using Numbers = std::vector<std::uint64_t>;

TEST(PageData, EscapesWhatCouldEndTheElement) {
  struct Case {
    std::string_view text;
    std::string_view expected;
  };
  const Case cases[] = {
      {"</script>", R"("\u003c/script\u003e")"},
      {"<!--&", R"("\u003c!--\u0026")"},
      {"a\"b\\c\x01\n", R"("a\"b\\c\u0001\u000a")"},
      {"\xe2\x80\xa8\xe2\x80\xa9", R"("\u2028\u2029")"},
      // Other characters of the same lead byte stay as they are: U+2026, U+2030, U+20AC.
      {"\xe2\x80\xa6\xe2\x80\xb0\xe2\x82\xac", "\"\xe2\x80\xa6\xe2\x80\xb0\xe2\x82\xac\""},
  };
  for (const Case& c : cases) {
    StringSink sink;
    write_script_safe_string(c.text, sink);
    EXPECT_EQ(sink.str(), c.expected) << c.text;
    EXPECT_EQ(json::parse(sink.str()), std::string(c.text));
  }
}

TEST(PageData, ColumnsHoldLargeNumbersInFiveBitDigits) {
  GraphBuilder builder;
  builder.begin_file("a.c", 1);
  builder.add_definition(builder.names().intern("f"), 4000000000U);
  builder.end_file();
  const json d = data_of(page_of(builder.finish()));
  EXPECT_EQ(column(d["fnLine"]), (Numbers{4000000000U}));
  EXPECT_EQ(d["fnLine"].get<std::string>().size(), 7U);  // 32 bits in seven digits
}

TEST(PageData, HoldsTheGraphInColumns) {
  GraphBuilder builder;
  testing::scan_into(builder, "d/a.c",
                     "int main(void)\n{\n f(); puts(); f();\n}\nint f(void) { f(); }\n", false);
  builder.add_skipped("d/gone<.c", "No such file or directory");
  testing::scan_into(builder, "d/b\xff.c", "int f(void) { }\nint ba\x80(void) { }\n", false);
  PageOptions options;
  options.link = "https://h/{path}";
  const std::string page = page_of(builder.finish(), options);
  const json d = data_of(page);
  EXPECT_EQ(d["schema"], "corvane-graph-page");
  EXPECT_EQ(d["version"], 2);
  EXPECT_EQ(d["title"], "d");
  EXPECT_EQ(d["link"], "https://h/{path}");
  EXPECT_EQ(d["paths"], json::parse(R"(["d/a.c", "d/gone<.c", "d/b\ufffd.c"])"));
  EXPECT_EQ(d["pathHex"], json::parse(R"([2, "642f62ff2e63"])"));
  EXPECT_EQ(column(d["fileLines"]), (Numbers{6, 0, 3}));
  EXPECT_EQ(column(d["fileFunctions"]), (Numbers{2, 0, 2}));
  EXPECT_EQ(d["reasons"], json::parse(R"([1, "No such file or directory"])"));
  EXPECT_EQ(d["names"], json::parse(R"(["main", "f", "f", "ba\ufffd", "puts"])"));
  EXPECT_EQ(d["nameHex"], json::parse(R"([3, "626180"])"));
  EXPECT_EQ(column(d["fnLine"]), (Numbers{1, 5, 1, 2}));
  EXPECT_EQ(column(d["nCalls"]), (Numbers{2, 1, 0, 0}));
  EXPECT_EQ(column(d["to"]), (Numbers{1, 4, 1}));
  EXPECT_EQ(column(d["nLines"]), (Numbers{2, 1, 1}));
  EXPECT_EQ(column(d["at"]), (Numbers{4, 4, 4, 0}));  // less the line of the function, folded
  EXPECT_EQ(column(d["roots"]), (Numbers{0, 4, 2}));  // 0, 2, 3 as folded differences
  EXPECT_EQ(d["duplicates"], json::parse("[[1, 2]]"));
  EXPECT_EQ(d["sources"], false);
  EXPECT_FALSE(d.contains("absPaths"));
  EXPECT_EQ(d["summary"], json::parse(R"({"files":2,"skipped":1,"functions":4,"calls":3,
                                          "undefined":1})"));
  EXPECT_EQ(page.find("gone<"), std::string::npos);
  // What the reader of C adds is written only when the graph has it.
  for (const char* k : {"group", "static", "condFns", "fnVia", "callVia", "condCalls", "indirect",
                        "indirectNames", "refs", "unowned", "macros", "macroAt"}) {
    EXPECT_FALSE(d.contains(k)) << k;
  }
}

// A graph as the reader of C makes it: main calls f once by the macro M in conditional code,
// calls through the member "read" and refers to f; f is static and referred to once outside
// any function.
CallGraph graph_with_facts() {
  CallGraph g;
  GraphFile file;
  file.path = "a/b/c.c";
  file.lines = 20;
  g.files.push_back(file);
  const NameId main = g.names.intern("main");
  const NameId f = g.names.intern("f");
  const NameId m = g.names.intern("M");
  const NameId read = g.names.intern("read");
  g.functions.push_back({.name = main, .line = 1, .callees_begin = 0, .callees_end = 3});
  g.functions.push_back(
      {.name = f, .line = 10, .callees_begin = 3, .callees_end = 3, .is_static = true});
  g.callees.push_back({.name = f, .target = 1, .lines_begin = 0, .lines_end = 1});
  g.callees.push_back(
      {.name = read, .lines_begin = 1, .lines_end = 2, .kind = CallKind::kIndirect});
  g.callees.push_back(
      {.name = f, .target = 1, .lines_begin = 2, .lines_end = 3, .kind = CallKind::kReference});
  g.call_lines = {3, 4, 5};
  g.call_via = {m, kNoId, kNoId};
  g.call_conditional = {1, 0, 0};
  g.unowned_references = {0, 1};
  g.roots = {0};
  return g;
}

TEST(PageData, KeepsIndirectCallsAndReferencesApartFromTheCalls) {
  const json d = data_of(page_of(graph_with_facts()));
  EXPECT_EQ(column(d["nCalls"]), (Numbers{1, 0}));
  EXPECT_EQ(column(d["to"]), (Numbers{1}));
  EXPECT_EQ(column(d["at"]), (Numbers{4}));
  EXPECT_EQ(d["summary"]["calls"], 1);
  EXPECT_EQ(d["indirectNames"], json::parse(R"(["read"])"));
  EXPECT_EQ(column(d["indirect"]), (Numbers{0, 0, 1, 6}));  // main, read, 1 line: 4
  EXPECT_EQ(column(d["refs"]), (Numbers{0, 1}));            // main refers to f
  EXPECT_EQ(column(d["unowned"]), (Numbers{1, 1}));         // f, once
}

TEST(PageData, WritesStaticDefinitionsAndTheMacrosOfCalls) {
  CallGraph g = graph_with_facts();
  g.macros.push_back({.name = g.names.intern("M"), .file = 0, .line = 7, .function_like = true});
  PageOptions options;
  options.group = Grouping{false, 2};
  const json d = data_of(page_of(g, options));
  EXPECT_EQ(d["group"], "dir:2");
  EXPECT_EQ(column(d["static"]), (Numbers{1}));
  EXPECT_EQ(column(d["callVia"]), (Numbers{0, 0}));  // the first line of a call, by "M"
  EXPECT_EQ(column(d["condCalls"]), (Numbers{0}));
  EXPECT_EQ(d["macros"], json::parse(R"(["M"])"));
  EXPECT_EQ(column(d["macroAt"]), (Numbers{1, 7}));  // the first file, line 7
  EXPECT_FALSE(d.contains("condFns"));
  EXPECT_FALSE(d.contains("fnVia"));
}

TEST(HtmlPage, NamesTheCodeBaseInTitleAndHeading) {
  GraphBuilder builder;
  testing::scan_into(builder, "src/x.c", "int f(void) { }\n", false);
  const CallGraph g = builder.finish();
  PageOptions options;
  options.title = "<b>&'\"";
  std::string page = page_of(g, options);
  // The title is isolated from the program's name after it (a left-to-right isolate).
  EXPECT_NE(page.find("<title>&#x2066;&lt;b&gt;&amp;&#39;&quot;&#x2069; — corvane-graph</title>"),
            std::string::npos);
  EXPECT_NE(page.find("<h1 id=\"title\">&lt;b&gt;&amp;&#39;&quot;</h1>"), std::string::npos);
  page = page_of(g);
  EXPECT_NE(page.find("<title>&#x2066;src&#x2069; — corvane-graph</title>"), std::string::npos);
  EXPECT_EQ(page.find("@TITLE@"), std::string::npos);
  EXPECT_EQ(page.find("@PAGE_"), std::string::npos);
  EXPECT_EQ(page.find("@GRAPH_DATA@"), std::string::npos);
  EXPECT_TRUE(page.starts_with("<!DOCTYPE html>"));
  EXPECT_NE(page.find("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src "
                      "'none'; script-src 'sha256-"),
            std::string::npos);
}

TEST(HtmlPage, DefaultTitleIsTheSharedDirectory) {
  struct Case {
    std::vector<std::string> paths;
    std::string expected;
  };
  const Case cases[] = {
      {{"examples/calc/a.c", "examples/calc/b.c"}, "examples/calc"},
      {{"fs/ext4/a.c", "fs/read_write.c", "fs/x/y/z.c"}, "fs"},
      {{"fs/a.c", "fsx/b.c"}, ""},  // no shared directory: the current one's name
      {{"/abs/dir/a.c"}, "/abs/dir"},
      {{}, "corvane-graph"},
  };
  for (const Case& c : cases) {
    GraphBuilder builder;
    for (const std::string& p : c.paths) testing::scan_into(builder, p, "int f(void) { }\n", false);
    const std::string title = default_page_title(builder.finish());
    if (c.expected.empty()) {
      EXPECT_FALSE(title.empty());
      EXPECT_EQ(title.find('/'), std::string::npos) << title;
    } else {
      EXPECT_EQ(title, c.expected);
    }
  }
}

TEST(HtmlPage, EmbedsEachSourceAsBase64OfGzip) {
  const testing::ScratchDir dir;
  const std::string path = dir.write("a.c", "int main(void) { }\n</script>\n");
  GraphBuilder builder;
  testing::scan_into(builder, path, "int main(void) { }\n</script>\n", false);
  builder.add_skipped("gone.c", "No such file or directory");
  PageOptions options;
  options.embed_sources = true;
  options.threads = 2;
  const std::string page = page_of(builder.finish(), options);
  EXPECT_EQ(data_of(page)["sources"], true);
  const std::string sources = element(page, R"(<script type="text/plain" id="source-data">)");
  ASSERT_EQ(sources.back(), '\n');  // the skipped file's line is empty
  EXPECT_EQ(sources.find_first_not_of(
                "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=\n"),
            std::string::npos);
  EXPECT_TRUE(sources.starts_with("H4sI"));  // 1f 8b 08: gzip, deflate
}

TEST(Gzip, StoredBlocksHoldTheBytesWithTheirCrc) {
  EXPECT_EQ(crc32_of("123456789"), 0xCBF43926U);
  const std::string z = gzip_stored("abc");
  EXPECT_EQ(z, std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff"
                           "\x01\x03\x00\xfc\xff"
                           "abc"
                           "\xc2\x41\x24\x35"
                           "\x03\x00\x00\x00",
                           26));
  const std::string big(70000, 'x');
  EXPECT_EQ(gzip_stored(big).size(), 10 + 5 + 65535 + 5 + (70000 - 65535) + 8);
  EXPECT_EQ(gzip_stored("").size(), 10 + 5 + 8);
  EXPECT_TRUE(gzip(big).starts_with("\x1f\x8b\x08"));
}

TEST(LinkTemplate, TakesOnlyTheSchemesOfEditorsAndWebSites) {
  for (const std::string_view good :
       {"vscode://file/{abspath}:{line}", "https://host/repo/blob/REV/{path}#L{line}",
        "HTTP://h/{path}", "file:///{abspath}", "subl://open?url=file://{abspath}&line={line}"}) {
    EXPECT_EQ(link_template_error(good), "") << good;
  }
  for (const std::string_view bad :
       {"javascript:alert(1)//{path}", "JavaScript:x", "data:text/html,{path}", "{path}",
        "vbscript:x", "://x", "https://h/{file}", "https://h/{path", "noscheme/{path}", ""}) {
    EXPECT_NE(link_template_error(bad), "") << bad;
  }
}

TEST(HtmlPage, ReportsAFailedWrite) {
  testing::FailingSink sink;
  EXPECT_FALSE(write_html_page(CallGraph{}, {}, sink));
}

}  // namespace
}  // namespace corvane

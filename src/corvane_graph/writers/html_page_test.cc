#include "corvane_graph/writers/html_page.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "test_support.h"
#include "corvane_graph/writers/page_template.h"

namespace corvane {
namespace {

std::string page_data(std::string_view json) {
  StringSink sink;
  EXPECT_TRUE(write_page_data(json, sink)) << json;
  return sink.str();
}

TEST(PageData, EscapesWhatCouldEndTheElementAndDropsWhiteSpace) {
  struct Case {
    std::string_view json;
    std::string_view expected;
  };
  const Case cases[] = {
      {"{\"a\" :\t[1, -2.50e+3,\r\n true, null, {}]}\n", R"({"a":[1,-2.50e+3,true,null,{}]})"},
      {R"([" a ", "\" b \\", "\u0001"])", R"([" a ","\" b \\","\u0001"])"},
      {R"(["</script>", "<!--<script>"])",
       R"(["\u003c/script\u003e","\u003c!--\u003cscript\u003e"])"},
      {R"(["a&amp;b", "\u003c\/"])", R"(["a\u0026amp;b","\u003c/"])"},
      {"[\"\xe2\x80\xa8\xe2\x80\xa9\", \"\\u2028\"]", R"(["\u2028\u2029","\u2028"])"},
      // Other characters of the same lead byte stay as they are: U+2026, U+2030, U+20AC.
      {"[\"\xe2\x80\xa6\xe2\x80\xb0\xe2\x82\xac\xe2\"]",
       "[\"\xe2\x80\xa6\xe2\x80\xb0\xe2\x82\xac\xe2\"]"},
      {R"({"k<": "v>"})", R"({"k\u003c":"v\u003e"})"},
  };
  for (const Case& c : cases) EXPECT_EQ(page_data(c.json), c.expected) << c.json;
}

TEST(PageData, LeavesOutWhatThePageDerives) {
  const std::string_view json = R"({
    "schema": "corvane-graph", "id": 7,
    "functions": [
      {"id": 0, "name": "main", "file": 0, "line": 3,
       "calls": [{"name": "f\u00ff", "name_hex": "66ff", "to": 1, "lines": [4, 5]},
                 {"name": "printf", "to": null, "undefined": 0, "lines": [6]}],
       "callers": []},
      {"id": 1, "name": "f\u00ff", "name_hex": "66ff", "file": 0, "line": 9, "calls": [],
       "callers": [0],
       "extra": {"id": [1, {"name": 2}], "calls": [{"name": 3, "to": null}], "callers": 4}}
    ],
    "undefined": [{"id": 0, "name": "printf", "callers": [0]}],
    "duplicates": [{"name": "init", "functions": [4, 9]}]
  })";
  EXPECT_EQ(page_data(json),
            R"({"schema":"corvane-graph","id":7,"functions":[)"
            R"({"name":"main","file":0,"line":3,"calls":[{"to":1,"lines":[4,5]},)"
            R"({"undefined":0,"lines":[6]}]},)"
            "{\"name\":\"f\xc3\xbf\",\"name_hex\":\"66ff\",\"file\":0,\"line\":9,\"calls\":[],"
            R"("extra":{"id":[1,{"name":2}],"calls":[{"name":3,"to":null}],"callers":4}}],)"
            R"("undefined":[{"name":"printf"}],)"
            R"("duplicates":[{"name":"init","functions":[4,9]}]})");
}

TEST(PageData, ParsesToTheSameValue) {
  const nlohmann::json graph = {
      {"files", {{{"path", "<img src=x onerror=alert(1)>.c"}}, {{"path", "</SCRIPT><!--&lt;"}}}},
      {"functions",
       {{{"name", "a\xe2\x80\xa8z\xe2\x80\xa9"}, {"line", 3}, {"calls", nlohmann::json::array()}}}},
      {"raw", "\\u003c stays text \x01 \xe2\x80\xa6"},
      {"big", 18446744073709551615U},
      {"real", 0.1},
  };
  const std::string safe = page_data(graph.dump(2));
  EXPECT_EQ(nlohmann::json::parse(safe), graph);
  for (const std::string_view unsafe : {"<", ">", "&", "\xe2\x80\xa8", "\xe2\x80\xa9"}) {
    EXPECT_EQ(safe.find(unsafe), std::string::npos) << unsafe;
  }
}

TEST(PageData, RefusesTextThatIsNotJson) {
  for (const std::string_view bad : {"", "{", R"({"a": 1} x)", "[1,]", R"(["\ud800"])"}) {
    StringSink sink;
    EXPECT_FALSE(write_page_data(bad, sink)) << bad;
  }
}

TEST(HtmlPage, EmbedsTheDataOnceBetweenTheTemplateParts) {
  const std::string json = R"({"schema": "corvane-graph", "name": "</script>"})";
  StringSink sink;
  ASSERT_TRUE(write_html_page(json, sink));
  const std::string& page = sink.str();
  EXPECT_EQ(page, std::string(page_head()) + page_data(json) + std::string(page_tail()));
  EXPECT_TRUE(page_head().ends_with(R"(<script type="application/json" id="graph-data">)"));
  EXPECT_TRUE(page_tail().starts_with("</script>"));
  EXPECT_TRUE(page.starts_with("<!DOCTYPE html>"));
  EXPECT_NE(page.find("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src "
                      "'none'; script-src 'sha256-"),
            std::string::npos);
  EXPECT_EQ(page.find("@PAGE_"), std::string::npos);
  EXPECT_EQ(page.find("@GRAPH_DATA@"), std::string::npos);
}

TEST(HtmlPage, ReportsAFailedWrite) {
  testing::FailingSink sink;
  EXPECT_FALSE(write_html_page("{}", sink));
}

}  // namespace
}  // namespace corvane

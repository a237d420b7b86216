#include "writers/html_page.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "test_support.h"
#include "writers/page_template.h"

namespace corvane {
namespace {

std::string script_safe(std::string_view json) {
  StringSink sink;
  EXPECT_TRUE(write_script_safe_json(json, sink));
  return sink.str();
}

TEST(ScriptSafeJson, EscapesWhatCouldEndTheElementAndDropsWhiteSpace) {
  struct Case {
    std::string_view json;
    std::string_view expected;
  };
  const Case cases[] = {
      {"", ""},
      {"{\"a\" :\t[1, 2.5e3,\r\n true, null]}\n", R"({"a":[1,2.5e3,true,null]})"},
      // White space inside strings stays, also after an escaped quote.
      {R"([" a ", "\" b \\", " c"])", R"([" a ","\" b \\"," c"])"},
      {R"(["</script>"])", R"(["\u003c/script\u003e"])"},
      {R"(["<!--<script>"])", R"(["\u003c!--\u003cscript\u003e"])"},
      {R"(["a&amp;b"])", R"(["a\u0026amp;b"])"},
      {"[\"\xe2\x80\xa8\xe2\x80\xa9\"]", R"(["\u2028\u2029"])"},
      // Other characters of the same lead byte stay as they are: U+2026, U+2030.
      {"[\"\xe2\x80\xa6\xe2\x80\xb0\xe2\"]", "[\"\xe2\x80\xa6\xe2\x80\xb0\xe2\"]"},
      // An escaped backslash before the character keeps its meaning.
      {R"(["\\<"])", R"(["\\\u003c"])"},
      {"<", "\\u003c"},
  };
  for (const Case& c : cases) EXPECT_EQ(script_safe(c.json), c.expected) << c.json;
}

TEST(ScriptSafeJson, ParsesToTheSameValue) {
  const std::string json =
      nlohmann::json{
          {"files",
           {{{"path", "<img src=x onerror=alert(1)>.c"}}, {{"path", "</SCRIPT><!--&lt;"}}}},
          {"functions", {{{"name", "a\xe2\x80\xa8z\xe2\x80\xa9"}, {"line", 3}}}},
          {"raw", "\\u003c stays text \x01"},
      }
          .dump(2);
  const std::string safe = script_safe(json);
  EXPECT_EQ(nlohmann::json::parse(safe), nlohmann::json::parse(json));
  for (const std::string_view unsafe : {"<", ">", "&", "\xe2\x80\xa8", "\xe2\x80\xa9"}) {
    EXPECT_EQ(safe.find(unsafe), std::string::npos) << unsafe;
  }
}

TEST(HtmlPage, EmbedsTheDataOnceBetweenTheTemplateParts) {
  const std::string json = R"({"schema": "corvane-graph", "name": "</script>"})";
  StringSink sink;
  ASSERT_TRUE(write_html_page(json, sink));
  const std::string& page = sink.str();
  EXPECT_EQ(page, std::string(page_head()) + script_safe(json) + std::string(page_tail()));
  EXPECT_TRUE(page_head().ends_with(R"(<script type="application/json" id="graph-data">)"));
  EXPECT_TRUE(page_tail().starts_with("</script>"));
  EXPECT_TRUE(page.starts_with("<!DOCTYPE html>"));
  EXPECT_NE(page.find("Content-Security-Policy\" content=\"default-src 'none'; script-src "
                      "'sha256-"),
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

#include "corvane_graph/writers/jsonl_writer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

#include "corvane_graph/writers/json_writer.h"
#include "graph_support.h"

namespace corvane {
namespace {

using nlohmann::json;

std::string lines_text(const CallGraph& g, std::size_t threads, const JsonCut* cut = nullptr) {
  JsonOptions options;
  options.generator = "corvane-graph 1.07";
  options.threads = threads;
  options.cut = cut;
  StringSink out;
  write_json_lines(g, options, out);
  return std::string(out.str());
}

std::vector<json> parsed_lines(const std::string& text) {
  std::vector<json> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    EXPECT_NE(end, std::string::npos);
    lines.push_back(json::parse(text.substr(at, end - at)));
    at = end + 1;
  }
  return lines;
}

// The document the lines make, rebuilt as the JSON output has it.
json rebuilt(const std::vector<json>& lines) {
  json d = {{"functions", json::array()}, {"undefined", json::array()}};
  for (const json& l : lines) {
    const std::string type = l["type"];
    if (type == "function") {
      d["functions"].push_back({{"id", l["id"]}, {"calls", json::array()}});
    } else if (type == "call") {
      EXPECT_EQ(l["from"], d["functions"].back()["id"]);
      json call = l;
      call.erase("type");
      call.erase("from");
      d["functions"].back()["calls"].push_back(call);
    } else if (type == "undefined") {
      d["undefined"].push_back(l["name"]);
    } else if (type == "summary") {
      d["summary"] = l;
      d["summary"].erase("type");
    }
  }
  return d;
}

TEST(JsonLinesWriterTest, HoldsWhatTheJsonDocumentHoldsOneObjectALine) {
  GraphBuilder builder;
  testing::add_source(builder, "a.c",
                      "int main(void)\n{\n f(); puts(); f();\n}\nint f(void) { f(); }\n", false);
  builder.add_skipped("gone.c", "No such file or directory");
  const CallGraph g = builder.finish();
  const std::vector<json> lines = parsed_lines(lines_text(g, 1));
  ASSERT_EQ(lines.size(), 10U);
  EXPECT_EQ(lines[0], json::parse(R"({"type":"header","schema":"corvane-graph","version":1,
      "generator":"corvane-graph 1.07","options":{"line_comments":true,"encoding":"bytes"}})"));
  EXPECT_EQ(lines[2], json::parse(R"({"type":"file","id":1,"path":"gone.c","status":"skipped",
                                      "reason":"No such file or directory"})"));
  EXPECT_EQ(lines[3], json::parse(R"({"type":"function","id":0,"name":"main","file":0,
                                      "line":1,"root":true})"));
  EXPECT_EQ(lines[4], json::parse(R"({"type":"call","from":0,"name":"f","to":1,"lines":[3,3]})"));
  EXPECT_EQ(lines[5], json::parse(R"({"type":"call","from":0,"name":"puts","to":null,
                                      "undefined":0,"lines":[3]})"));
  EXPECT_EQ(lines.back()["type"], "summary");
  // The calls and counts agree with the JSON document's.
  JsonOptions options;
  StringSink out;
  write_json(g, options, out);
  const json d = json::parse(out.str());
  const json r = rebuilt(lines);
  for (std::size_t f = 0; f < 2; ++f) {
    EXPECT_EQ(r["functions"][f]["calls"], d["functions"][f]["calls"]);
  }
  EXPECT_EQ(r["summary"], d["summary"]);
}

TEST(JsonLinesWriterTest, WritesWhatAScanThroughMacrosFinds) {
  const CallGraph g = testing::graph_with_macros();
  const std::string text = lines_text(g, 1);
  const std::vector<json> lines = parsed_lines(text);
  // header, 2 files, 4 functions, 5 calls, 1 undefined, 1 duplicate, 2 macros, summary
  ASSERT_EQ(lines.size(), 17U) << text;
  EXPECT_NE(text.find(R"({"type":"function","id":0,"name":"helper","file":0,"line":1,)"
                      R"("static":true}
{"type":"call","from":0,"name":"fail","to":null,"undefined":0,"lines":[2,2],)"
                      R"("via":["ASSERT","ASSERT"]}
)"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(R"({"type":"call","from":1,"name":"read","kind":"indirect","to":null,)"
                      R"("lines":[5]}
{"type":"call","from":1,"name":"handler","kind":"reference","to":2,"lines":[5]}
{"type":"function","id":2,"name":"handler","file":0,"line":6,"conditional":true,)"
                      R"("via":"DEFINE_HANDLER","file_scope_references":2,"root":true}
)"),
            std::string::npos);
  EXPECT_NE(text.find(R"({"type":"duplicate","name":"helper","functions":[0,3]}
{"type":"macro","name":"ASSERT","file":0,"line":1,"function_like":true}
{"type":"macro","name":"WRAP","file":1,"line":1,"function_like":false}
{"type":"summary","files":2,"skipped":0,"functions":4,"calls":3,"undefined":1,)"
                      R"("indirect_calls":1,"references":1,"macros":2}
)"),
            std::string::npos);
  // The calls and counts agree with the JSON document's.
  StringSink out;
  write_json(g, JsonOptions{}, out);
  const json d = json::parse(out.str());
  const json r = rebuilt(lines);
  for (std::size_t f = 0; f < 4; ++f) {
    EXPECT_EQ(r["functions"][f]["calls"], d["functions"][f]["calls"]);
  }
  EXPECT_EQ(r["summary"], d["summary"]);
}

TEST(JsonLinesWriterTest, NamesTheFilesEachFileIncludesWhenItIncludesSome) {
  CallGraph g = testing::graph_of({{"a.c", "int main(void) { }\n"}, {"a.h", ""}});
  g.files[0].includes = {1};
  const std::vector<json> lines = parsed_lines(lines_text(g, 1));
  EXPECT_EQ(lines[1], json::parse(R"({"type":"file","id":0,"path":"a.c","status":"scanned",
                                      "lines":1,"unowned_calls":0,"includes":[1]})"));
  EXPECT_FALSE(lines[2].contains("includes"));
}

TEST(JsonLinesWriterTest, WritesTheSameBytesOnAnyNumberOfThreadsWholeOrCut) {
  std::vector<std::pair<std::string, std::string>> files;
  for (int i = 0; i < 2500; ++i) {
    const std::string n = std::to_string(i);
    files.emplace_back("f" + n + ".c", "int g" + n + "(void) { u" + n + "(); g" +
                                           std::to_string(i / 2) + "(); }\n");
  }
  const CallGraph g = testing::graph_of(files);
  const std::string one = lines_text(g, 1);
  EXPECT_EQ(parsed_lines(one).size(), 1 + 2500 + 2500 * 3 + 2500 + 1U);
  for (const std::size_t threads : std::vector<std::size_t>{2, 15}) {
    EXPECT_EQ(lines_text(g, threads), one) << threads;
  }
  const std::vector<FunctionId> start{0};
  const Reach reach = Reach::from(g, start, kNoId, true, kNoId);
  const JsonCut cut{.reach = &reach, .callers = true, .start = "g0", .functions = start};
  const std::string cut_one = lines_text(g, 1, &cut);
  EXPECT_EQ(lines_text(g, 4, &cut), cut_one);
  const std::vector<json> cut_lines = parsed_lines(cut_one);
  EXPECT_EQ(cut_lines[0]["selection"]["direction"], "callers");
  const json r = rebuilt(cut_lines);
  EXPECT_EQ(r["functions"].size(), 2500U);
  EXPECT_EQ(r["undefined"], json::array());  // no undefined name is within reach upwards
}

}  // namespace
}  // namespace corvane

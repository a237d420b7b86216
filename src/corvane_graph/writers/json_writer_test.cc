#include "corvane_graph/writers/json_writer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

#include "graph_support.h"

namespace corvane {
namespace {

using nlohmann::json;

json document(const CallGraph& g, const TextDecoder* decoder = nullptr) {
  JsonOptions options;
  options.generator = "corvane-graph 1.07";
  options.decoder = decoder;
  StringSink out;
  write_json(g, options, out);
  EXPECT_TRUE(out.str().ends_with("}\n"));
  return json::parse(out.str());
}

TEST(JsonWriterTest, WritesTheGraphInTheDocumentedShape) {
  GraphBuilder builder;
  testing::add_source(builder, "a.c",
                      "int main(void)\n{\n f(); puts(); f();\n}\nint f(void) { f(); }\n", false);
  builder.add_skipped("gone.c", "No such file or directory");
  testing::add_source(builder, "b.c", "int f(void) { }\n", false);
  const json d = document(builder.finish());
  EXPECT_EQ(d["schema"], "corvane-graph");
  EXPECT_EQ(d["version"], 1);
  EXPECT_EQ(d["files"][1], json::parse(R"({"path":"gone.c","status":"skipped",
                                           "reason":"No such file or directory"})"));
  EXPECT_EQ(d["files"][0]["lines"], 5);
  EXPECT_EQ(d["functions"][0], json::parse(R"({"id":0,"name":"main","file":0,"line":1,
      "calls":[{"name":"f","to":1,"lines":[3,3]},
               {"name":"puts","to":null,"undefined":0,"lines":[3]}],
      "callers":[]})"));
  EXPECT_EQ(d["functions"][1]["callers"], json::parse("[0,1]"));
  EXPECT_EQ(d["undefined"], json::parse(R"([{"id":0,"name":"puts","callers":[0]}])"));
  EXPECT_EQ(d["roots"], json::parse("[0,2]"));
  EXPECT_EQ(d["duplicates"], json::parse(R"([{"name":"f","functions":[1,2]}])"));
  EXPECT_EQ(d["summary"], json::parse(R"({"files":2,"skipped":1,"functions":3,"calls":3,
                                          "undefined":1})"));
}

TEST(JsonWriterTest, WritesWhatAScanThroughMacrosFinds) {
  const CallGraph g = testing::graph_with_macros();
  StringSink out;
  write_json(g, JsonOptions{}, out);
  const json d = json::parse(out.str());
  EXPECT_EQ(d["version"], 1);
  EXPECT_EQ(d["functions"][0], json::parse(R"({"id":0,"name":"helper","file":0,"line":1,
      "static":true,
      "calls":[{"name":"fail","to":null,"undefined":0,"lines":[2,2],"via":["ASSERT","ASSERT"]}],
      "callers":[1]})"));
  // The members in their documented order; an indirect call binds to nothing and is not
  // undefined.
  EXPECT_NE(
      out.str().find(R"({"id":1,"name":"main","file":0,"line":3,"calls":[)"
                     R"({"name":"helper","to":0,"lines":[4],"via":["WRAP"],"candidates":[3]},)"
                     R"({"name":"fail","to":null,"undefined":0,"lines":[4],"conditional":[true]},)"
                     R"({"name":"read","kind":"indirect","to":null,"lines":[5]},)"
                     R"({"name":"handler","kind":"reference","to":2,"lines":[5]}],"callers":[]})"),
      std::string::npos)
      << out.str();
  EXPECT_NE(out.str().find(R"({"id":2,"name":"handler","file":0,"line":6,"conditional":true,)"
                           R"("via":"DEFINE_HANDLER","calls":[],"callers":[],)"
                           R"("referenced_by":[1],"file_scope_references":2})"),
            std::string::npos);
  EXPECT_EQ(d["undefined"], json::parse(R"([{"id":0,"name":"fail","callers":[0,1]}])"));
  EXPECT_EQ(d["roots"], json::parse("[1,2,3]"));
  EXPECT_NE(out.str().find(R"("macros":[{"name":"ASSERT","file":0,"line":1,"function_like":true},)"
                           R"({"name":"WRAP","file":1,"line":1,"function_like":false}],)"
                           R"("summary":{"files":2,"skipped":0,"functions":4,"calls":3,)"
                           R"("undefined":1,"indirect_calls":1,"references":1,"macros":2}})"),
            std::string::npos);
  // A call the configuration leaves out says so beside its lines.
  CallGraph out_of_build = testing::graph_with_macros();
  out_of_build.call_conditional[out_of_build.callees[testing::call_index(out_of_build, 1, "fail")]
                                    .lines_begin] |= CallGraph::kLeftOut;
  StringSink left_out;
  write_json(out_of_build, JsonOptions{}, left_out);
  EXPECT_NE(left_out.str().find(R"("lines":[4],"conditional":[true],"left_out":[true]},)"),
            std::string::npos);
  // Cut below main: its indirect call stays with its calls; the reference to handler, which
  // no call reaches, goes.
  const std::vector<FunctionId> main_id{1};
  const Reach down = Reach::from(g, main_id, kNoId, false, kNoId);
  const JsonCut below{.reach = &down, .start = "main", .functions = main_id};
  JsonOptions options;
  options.cut = &below;
  StringSink cut_out;
  write_json(g, options, cut_out);
  const json c = json::parse(cut_out.str());
  ASSERT_EQ(c["functions"].size(), 2U);
  EXPECT_EQ(c["functions"][1]["calls"].size(), 3U);
  EXPECT_EQ(c["functions"][1]["calls"][2]["kind"], "indirect");
  // Cut above handler: main refers to it but does not call it.
  const std::vector<FunctionId> handler_id{2};
  const Reach up = Reach::from(g, handler_id, kNoId, true, kNoId);
  const JsonCut above{.reach = &up, .callers = true, .start = "handler", .functions = handler_id};
  options.cut = &above;
  StringSink up_out;
  write_json(g, options, up_out);
  const json u = json::parse(up_out.str());
  ASSERT_EQ(u["functions"].size(), 1U);
  EXPECT_FALSE(u["functions"][0].contains("referenced_by"));
  EXPECT_EQ(u["functions"][0]["file_scope_references"], 2);
}

TEST(JsonWriterTest, NamesTheFilesEachFileIncludesWhenItIncludesSome) {
  CallGraph g = testing::graph_of(
      {{"a.c", "int main(void) { f(); }\n"}, {"a.h", "int f(void) { }\n"}, {"b.c", ""}});
  g.files[0].includes = {1, 2};
  const json d = document(g);
  EXPECT_EQ(d["files"][0],
            json::parse(R"({"path":"a.c","status":"scanned","lines":1,"unowned_calls":0,
                           "includes":[1,2]})"));
  EXPECT_FALSE(d["files"][1].contains("includes"));
  EXPECT_FALSE(d["files"][2].contains("includes"));
}

TEST(JsonWriterTest, GivesLocationsWhenAsked) {
  const CallGraph g = testing::graph_of({{"a.c", "int main(void)\n{\n f(); puts(); f();\n}\n"}});
  JsonOptions options;
  options.locations = true;
  options.base = "/home/u/src";
  StringSink out;
  write_json(g, options, out);
  const json d = json::parse(out.str());
  EXPECT_EQ(d["base"], "/home/u/src");
  EXPECT_EQ(d["functions"][0]["end_line"], 4);
  EXPECT_EQ(d["functions"][0]["calls"][0]["columns"], json::parse("[2,15]"));
  EXPECT_EQ(d["functions"][0]["calls"][1]["columns"], json::parse("[7]"));
}

TEST(JsonWriterTest, KeepsBytesThatAreNotUtf8InHex) {
  const CallGraph g =
      testing::graph_of({{"dir\xFF/a\n.c", "int ma\x01in(void) { caf\xC3\xA9(); b\x80(); }\n"}});
  const json d = document(g);
  EXPECT_EQ(d["files"][0]["path"], "dir\xEF\xBF\xBD/a\n.c");
  EXPECT_EQ(d["files"][0]["path_hex"], "646972ff2f610a2e63");
  EXPECT_EQ(d["functions"][0]["name"], "ma\x01in");
  EXPECT_FALSE(d["functions"][0].contains("name_hex"));
  EXPECT_EQ(d["functions"][0]["calls"][0]["name"], "caf\xC3\xA9");
  EXPECT_EQ(d["functions"][0]["calls"][1]["name_hex"], "6280");
}

TEST(JsonWriterTest, DecodesNamesWhenAskedAndKeepsThoseThatDoNotDecode) {
  const Result<TextDecoder> sjis = TextDecoder::open("SHIFT_JIS");
  ASSERT_TRUE(sjis);
  const CallGraph g = testing::graph_of({{"a.c", "int \x83\x65(void) { bad\x83(); }\n"}});
  const json d = document(g, &*sjis);
  EXPECT_EQ(d["functions"][0]["name"], "\xE3\x83\x86");  // KATAKANA LETTER TE
  EXPECT_EQ(d["functions"][0]["calls"][0]["name_hex"], "62616483");
}

TEST(JsonWriterTest, WritesTheSameBytesOnAnyNumberOfThreads) {
  // More files, functions and undefined names than one piece of an array holds, so that
  // several threads write each array, with pieces cut at the ends too.
  std::vector<std::pair<std::string, std::string>> files;
  for (int i = 0; i < 2500; ++i) {
    const std::string n = std::to_string(i);
    files.emplace_back("f" + n + ".c", "static int s(void) { u" + n + "(); }\nint g" + n +
                                           "(void) { s(); g" + std::to_string(i / 2) +
                                           "(); }\nint h" + n + "(void) { u" + n + "(); }\n");
  }
  const CallGraph g = testing::graph_of(files);
  const auto text = [&](std::size_t threads) {
    JsonOptions options;
    options.threads = threads;
    StringSink out;
    write_json(g, options, out);
    return out.str();
  };
  const std::string one = text(1);
  EXPECT_EQ(json::parse(one)["summary"]["functions"], 7500);
  for (const std::size_t threads : std::vector<std::size_t>{2, 3, 15})
    EXPECT_EQ(text(threads), one) << threads;
  // A cut document too: the g functions from the first, with the s they call.
  const std::vector<FunctionId> start{1};
  const Reach reach = Reach::from(g, start, kNoId, true, kNoId);
  const JsonCut cut{.reach = &reach, .callers = true, .start = "g0", .functions = start};
  const auto cut_text = [&](std::size_t threads) {
    JsonOptions options;
    options.threads = threads;
    options.cut = &cut;
    StringSink out;
    write_json(g, options, out);
    return out.str();
  };
  const std::string cut_one = cut_text(1);
  EXPECT_EQ(json::parse(cut_one)["functions"].size(), 2500U);
  EXPECT_EQ(cut_text(4), cut_one);
}

TEST(JsonWriterTest, CutsToWhatTheStartReachesAndMarksWhatWasLeftOut) {
  // main -> a -> b -> u (undefined); c calls a and nothing calls it.
  const CallGraph g =
      testing::graph_of({{"a.c",
                          "int main(void) { a(); }\nint a(void) { b(); }\nint b(void) { u(); }\n"
                          "int c(void) { a(); v(); }\n"}});
  const auto cut_of = [&](std::vector<FunctionId> starts, UndefinedId undefined, bool callers,
                          std::uint32_t depth) {
    const Reach reach = Reach::from(g, starts, undefined, callers, depth);
    const JsonCut cut{.reach = &reach,
                      .callers = callers,
                      .start = "x",
                      .functions = starts,
                      .undefined = undefined,
                      .depth = depth};
    JsonOptions options;
    options.cut = &cut;
    StringSink out;
    write_json(g, options, out);
    return json::parse(out.str());
  };
  const json down = cut_of({1}, kNoId, false, 1);  // a, one level
  EXPECT_EQ(down["selection"], json::parse(R"({"direction":"callees","start":"x","starts":[1],
                                               "undefined":null,"depth":1})"));
  ASSERT_EQ(down["functions"].size(), 2U);
  EXPECT_EQ(down["functions"][0]["callers"], json::parse("[]"));  // main and c are left out
  EXPECT_FALSE(down["functions"][0].contains("cut"));
  EXPECT_EQ(down["functions"][1]["name"], "b");
  EXPECT_EQ(down["functions"][1]["calls"], json::parse("[]"));
  EXPECT_EQ(down["functions"][1]["cut"], true);
  EXPECT_EQ(down["undefined"], json::parse("[]"));
  EXPECT_EQ(down["roots"], json::parse("[]"));
  const json up = cut_of({}, 0, true, 2);  // who calls u, two levels
  ASSERT_EQ(up["functions"].size(), 2U);
  EXPECT_EQ(up["functions"][0]["name"], "a");
  EXPECT_EQ(up["functions"][0]["cut"], true);
  EXPECT_EQ(up["functions"][0]["calls"].size(), 1U);
  EXPECT_EQ(up["functions"][1]["calls"][0]["undefined"], 0);
  EXPECT_EQ(up["undefined"], json::parse(R"([{"id":0,"name":"u","callers":[2]}])"));
  // The names defined more than once are never cut.
  EXPECT_EQ(up["duplicates"], json::parse("[]"));
}

}  // namespace
}  // namespace corvane

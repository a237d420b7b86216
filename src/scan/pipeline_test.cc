// Whole source files through the loader, the three passes and the name extraction, as the
// driver runs them, into an intermediate file of the test's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/table/name_lines.h"
#include "platform/intermediate_file.h"
#include "scan/names.h"
#include "scan/scan_source.h"
#include "scan/source_text.h"
#include "test_support.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = fs::path(CORVANE_TEST_DATA_DIR) / "scan";

class PipelineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("corvane-pipeline-" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    temp_path_ = (dir_ / "cvn19921.018").string();
    Result<IntermediateFile> created = IntermediateFile::create(temp_path_);
    ASSERT_TRUE(created);
    file_.emplace(std::move(created).value());
  }
  void TearDown() override {
    file_.reset();
    fs::remove_all(dir_);
  }

  // Scans each fixture in turn into the intermediate file; returns the definitions counted,
  // or -1 for a file not loaded.
  std::vector<int> scan(const std::vector<std::string>& names, bool c_switch = false) {
    std::vector<int> defined;
    for (const std::string& name : names) {
      std::optional<SourceText> text = load_source((kFixtures / name).string(), err_);
      if (!text) {
        defined.push_back(-1);
        continue;
      }
      scan_source(*text, c_switch);
      int count = 0;
      EXPECT_EQ(file_->append([&](ByteSink& lines) { count = emit_names(*text, lines); }),
                AppendResult::kWritten);
      defined.push_back(count);
    }
    return defined;
  }

  std::string lines() const {
    std::ifstream in(temp_path_, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  fs::path dir_;
  std::string temp_path_;
  std::optional<IntermediateFile> file_;
  StringSink err_;
};

// Old-style definitions with their parameter declarations, prototypes, file-level data,
// directives, and braces and calls inside comments and literals.
constexpr std::string_view kOldStyleLines =
    "*main\n count\n fopen\n fprintf\n count\n fclose\n report\n"
    "*count\n getc\n"
    "*report\n printf\n";

// A typedef of a function pointer, a structure with an initialiser, one-line definitions,
// a function returning a function pointer (its line is the type's name) and calls through
// pointers.
constexpr std::string_view kPointerLines =
    "*add\n*sub\n"
    "*binop\n strcmp\n"
    "*apply\n find\n die\n fn\n";

// CR LF line ends, macros over several lines, conditionals, trigraphs, a line comment, a
// Shift_JIS character ending in 0x5C inside a string, and a trailing 0x1A.
constexpr std::string_view kMacroLines =
    "*clamp\n TRACE\n MIN\n MAX\n"
    "*greet\n puts\n say\n";

TEST_F(PipelineTest, OldStyleDefinitions) {
  EXPECT_EQ(scan({"oldstyle.c"}), std::vector<int>{3});
  EXPECT_EQ(lines(), testing::as_stored(kOldStyleLines));
}

TEST_F(PipelineTest, FunctionPointersAndInitialisers) {
  EXPECT_EQ(scan({"pointers.c"}), std::vector<int>{4});
  EXPECT_EQ(lines(), testing::as_stored(kPointerLines));
}

TEST_F(PipelineTest, MacrosAndDosText) {
  EXPECT_EQ(scan({"macros.c"}), std::vector<int>{2});
  EXPECT_EQ(lines(), testing::as_stored(kMacroLines));
}

TEST_F(PipelineTest, LineCommentsStayCodeWithTheCSwitch) {
  EXPECT_EQ(scan({"slashes.c"}), std::vector<int>{1});
  EXPECT_EQ(scan({"slashes.c"}, true), std::vector<int>{1});
  EXPECT_EQ(lines(), testing::as_stored("*step\n g\n k\n*step\n g\n h\n k\n"));
}

TEST_F(PipelineTest, FilesFollowEachOtherInTheirOrder) {
  EXPECT_EQ(scan({"macros.c", "missing.c", "oldstyle.c", "pointers.c", "macros.c"}),
            (std::vector<int>{2, -1, 3, 4, 2}));
  EXPECT_EQ(lines(), testing::as_stored(std::string(kMacroLines) + std::string(kOldStyleLines) +
                                        std::string(kPointerLines) + std::string(kMacroLines)));
  const auto at = [](const char* name) { return (kFixtures / name).string(); };
  EXPECT_EQ(err_.str(), "    now reading " + at("macros.c") + "\n" + "    can't find " +
                            at("missing.c") + "\n" + "    now reading " + at("oldstyle.c") + "\n" +
                            "    now reading " + at("pointers.c") + "\n" + "    now reading " +
                            at("macros.c") + "\n");
}

}  // namespace
}  // namespace corvane

// Runs every shell example shown in the README and the manual page and compares its output
// with the text shown beside it. An example is a line "$ command" followed by the lines of its
// output, up to the next "$ " line or the end of the block.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kSourceDir = CORVANE_SOURCE_DIR;
const std::string kBinaryDir = CORVANE_BINARY_DIR;

struct Example {
  std::string command;
  std::string output;
};

std::vector<std::string> read_lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Collects the examples of the blocks that `lines` holds between an opening and a closing line.
std::vector<Example> collect(const std::vector<std::string>& lines,
                             bool (*opens)(const std::string&), bool (*closes)(const std::string&),
                             std::string (*clean)(std::string)) {
  std::vector<Example> examples;
  bool inside = false;
  bool in_example = false;  // the current block has shown a command
  std::size_t indent = 0;
  for (const std::string& raw : lines) {
    if (!inside) {
      inside = opens(raw);
      in_example = false;
      continue;
    }
    if (closes(raw)) {
      inside = false;
      continue;
    }
    std::string line = clean(raw);
    const std::size_t dollar = line.find("$ ");
    if (dollar != std::string::npos && line.find_first_not_of(' ') == dollar) {
      indent = dollar;
      in_example = true;
      examples.push_back({line.substr(dollar + 2), ""});
    } else if (in_example) {
      examples.back().output += line.substr(std::min(indent, line.size())) + "\n";
    }
  }
  return examples;
}

std::string trimmed(const std::string& s) {
  return s.substr(std::min(s.find_first_not_of(' '), s.size()));
}

bool md_opens(const std::string& line) {
  return trimmed(line).starts_with("```");
}
bool md_closes(const std::string& line) {
  return trimmed(line) == "```";
}
std::string md_clean(std::string line) {
  return line;
}

bool roff_opens(const std::string& line) {
  return line == ".EX";
}
bool roff_closes(const std::string& line) {
  return line == ".EE";
}
std::string roff_clean(std::string line) {
  std::string out;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '\\' || i + 1 == line.size()) {
      out += line[i];
    } else if (line[i + 1] == '-') {
      out += '-';
      ++i;
    } else if (line[i + 1] == 'e') {
      out += '\\';
      ++i;
    } else if (line.compare(i + 1, 2, "[u") == 0) {
      const std::size_t end = line.find(']', i);
      const unsigned long code = std::stoul(line.substr(i + 3, end - i - 3), nullptr, 16);
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
      i = end;
    } else {
      out += line[i];
    }
  }
  return out;
}

// A fresh directory for the intermediate files of the examples, so that nothing is written
// into the source tree; removed with its content at the end.
class ScratchTmp {
 public:
  ScratchTmp() {
    std::string name = (std::filesystem::temp_directory_path() / "corvane-docs-XXXXXX").string();
    if (mkdtemp(name.data()) != nullptr) path_ = name;
  }
  ~ScratchTmp() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchTmp(const ScratchTmp&) = delete;
  ScratchTmp& operator=(const ScratchTmp&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Runs `command` with the built corvane first on PATH and `TMP` naming `tmp`; the manual
// page's examples without a path run among the example files they name.
std::string run(const std::string& command, const std::filesystem::path& tmp) {
  const std::string dir =
      command.find("examples/") != std::string::npos ? kSourceDir : kSourceDir + "/examples/limits";
  const std::string shell = "cd '" + dir + "' && PATH='" + kBinaryDir + "':\"$PATH\" TMP='" +
                            tmp.string() + "' sh -c '" + command + "'";
  std::string output;
  FILE* pipe = popen(shell.c_str(), "r");
  if (pipe == nullptr) return "<popen failed>";
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  pclose(pipe);
  return output;
}

void check_all(const std::vector<Example>& examples, std::size_t at_least) {
  EXPECT_GE(examples.size(), at_least);
  const ScratchTmp tmp;
  ASSERT_FALSE(tmp.path().empty()) << "no scratch directory";
  for (const Example& example : examples) {
    EXPECT_EQ(run(example.command, tmp.path()), example.output) << "$ " << example.command;
  }
  // Every run deleted its intermediate file again.
  EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
}

TEST(Documentation, ReadmeExamplesMatchTheProgram) {
  check_all(collect(read_lines(kSourceDir + "/README.md"), md_opens, md_closes, md_clean), 6);
}

TEST(Documentation, ManualPageExamplesMatchTheProgram) {
  check_all(collect(read_lines(kSourceDir + "/doc/corvane.1"), roff_opens, roff_closes, roff_clean),
            10);
}

}  // namespace

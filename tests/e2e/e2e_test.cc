// Runs each end-to-end case directory against the built binary (see README.md here).
#include <gtest/gtest.h>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "e2e/process.h"

namespace fs = std::filesystem;

namespace {

const fs::path kCasesDir = e2e::configured_path(CORVANE_CASES_DIR);
const fs::path kSharedInputs = kCasesDir.parent_path() / "inputs";
const fs::path kGoldenDir = kCasesDir.parent_path() / "golden";
const fs::path kBinary = e2e::configured_path(CORVANE_BINARY);
const fs::path kBinaryDir = kBinary.parent_path();
constexpr std::string_view kVersion = CORVANE_VERSION;
const bool kWindows = std::string_view(e2e::kPlatform) == "windows";
// The programs' file name suffix on this system.
const std::string kExeSuffix = kBinary.extension().string();
// corvane-graph, built beside corvane.
const fs::path kGraphBinary = kBinaryDir / ("corvane-graph" + kExeSuffix);

// The sanitizers' options and the thread count reach every program and script that a case
// runs, although the environment is otherwise cleared; a case's own `env` file wins.
constexpr std::array<const char*, 5> kPassedThrough = {
    "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS", "CORVANE_THREADS"};

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
  return text;
}

// Returns the golden text `name` with the project's version in it.
std::string golden(const char* name) {
  return replace_all(read_file(kGoldenDir / name), "@VERSION@", std::string(kVersion));
}

// Replaces the placeholders of an expectation: a line "@BANNER@" or "@USAGE@" by the golden
// banner or usage text (whose last line end is the line's own), "@VERSION@" by the version and
// "@WORK@" by the work directory.
std::string expand_placeholders(std::string text, const std::string& work) {
  static const std::string banner = golden("banner");
  static const std::string usage = golden("usage");
  text = replace_all(std::move(text), "@BANNER@\n", banner);
  text = replace_all(std::move(text), "@USAGE@\n", usage);
  text = replace_all(std::move(text), "@VERSION@", std::string(kVersion));
  return replace_all(std::move(text), "@WORK@", work);
}

// Returns `env` with the passed-through variables of the harness's own environment added,
// those that `env` sets already apart.
std::vector<std::string> with_passed_through(std::vector<std::string> env) {
  for (const char* name : kPassedThrough) {
    const std::string prefix = std::string(name) + "=";
    const bool set = std::any_of(env.begin(), env.end(),
                                 [&](const std::string& e) { return e.starts_with(prefix); });
    if (const char* value = std::getenv(name); value != nullptr && !set)
      env.push_back(prefix + value);
  }
  return env;
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// Returns `text` as the program writes it on this system: in text mode, each LF as CR LF on
// Windows.
std::string as_written(std::string text) {
  return kWindows ? replace_all(std::move(text), "\n", "\r\n") : text;
}

// Runs a case's shell script in the work directory; returns its exit status and output.
int run_script(const fs::path& script, const fs::path& work, const fs::path& scratch,
               std::string& output) {
  const std::vector<std::string> env = with_passed_through(
      {"CORVANE=" + e2e::script_program(kBinary, scratch), "BINDIR=" + e2e::shell_path(kBinaryDir),
       "CORVANE_GRAPH=" + e2e::script_program(kGraphBinary, scratch),
       "WORK=" + e2e::shell_path(work), std::string("SOURCE=") + CORVANE_SOURCE_DIR,
       "BANNER=" + as_written(golden("banner")), "USAGE=" + as_written(golden("usage")),
       "VERSION=" + std::string(kVersion), std::string("PLATFORM=") + e2e::kPlatform});
  // Wine takes longer to start a program, and to pass its output through a pipe.
  const e2e::Outcome o =
      e2e::run_shell_script(script, work, scratch, env, std::chrono::seconds(kWindows ? 300 : 120));
  output = o.failure + o.out + o.err;
  if (o.timed_out) output += "the script did not end in time";
  return o.status;
}

std::string list_tree(const fs::path& root) {
  std::vector<std::string> entries;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    std::string line = it->path().lexically_relative(root).generic_string();
    if (it->is_symlink()) {
      line += " -> " + fs::read_symlink(it->path()).string();
    } else if (it->is_directory()) {
      line += "/";
    }
    entries.push_back(line);
  }
  std::sort(entries.begin(), entries.end());
  std::string text;
  for (const std::string& e : entries) text += e + "\n";
  return text;
}

std::vector<std::string> case_names() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(kCasesDir)) {
    if (entry.is_directory()) names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Removes a case's scratch directory with everything in it, however the case ends.
class ScratchRemover {
 public:
  explicit ScratchRemover(fs::path path) : path_(std::move(path)) {}
  ~ScratchRemover() {
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
  }
  ScratchRemover(const ScratchRemover&) = delete;
  ScratchRemover& operator=(const ScratchRemover&) = delete;

 private:
  fs::path path_;
};

class EndToEnd : public ::testing::TestWithParam<std::string> {};

TEST_P(EndToEnd, MatchesExpectedOutput) {
  const fs::path dir = kCasesDir / GetParam();
  // A case that only some systems can pose names them, with the reason in comment lines.
  if (fs::exists(dir / "platforms")) {
    const std::vector<std::string> lines = split_lines(read_file(dir / "platforms"));
    std::string reason;
    bool here = false;
    for (const std::string& line : lines) {
      if (line.starts_with("# ")) {
        reason += line.substr(2) + " ";
      } else if (line == e2e::kPlatform) {
        here = true;
      }
    }
    if (!here) GTEST_SKIP() << "not posed on " << e2e::kPlatform << ": " << reason;
  }
  const fs::path scratch = e2e::make_scratch_dir();
  const ScratchRemover remover(scratch);
  const fs::path work = scratch / "work";
  fs::create_directory(work);
  const std::string work_str = work.string();
  auto expand = [&](const std::string& text) { return expand_placeholders(text, work_str); };
  // A file of the case, or its Windows form `<name>.windows` where the outputs differ there
  // by more than their line ends.
  auto expectation_file = [&](const char* name) {
    const fs::path windows_form = dir / (std::string(name) + ".windows");
    return kWindows && fs::exists(windows_form) ? windows_form : dir / name;
  };
  auto expected = [&](const char* name) {
    const fs::path file = expectation_file(name);
    return fs::exists(file) ? expand(read_file(file)) : std::string();
  };
  auto expected_output = [&](const char* name) {
    const fs::path file = expectation_file(name);
    if (!fs::exists(file)) return std::string();
    const std::string text = expand(read_file(file));
    return file.extension() == ".windows" ? text : as_written(text);
  };

  if (fs::exists(dir / "input")) {
    fs::copy(dir / "input", work, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  }
  if (fs::exists(dir / "inputs")) {
    for (const std::string& name : split_lines(read_file(dir / "inputs"))) {
      // "name/" is a directory of shared inputs: its contents go into the work directory.
      if (name.ends_with('/')) {
        fs::copy(kSharedInputs / name.substr(0, name.size() - 1), work,
                 fs::copy_options::recursive | fs::copy_options::copy_symlinks);
      } else {
        fs::copy_file(kSharedInputs / name, work / name);
      }
    }
  }
  std::string script_output;
  if (fs::exists(dir / "setup")) {
    ASSERT_EQ(run_script(dir / "setup", work, scratch, script_output), 0) << script_output;
  }

  const std::string program =
      fs::exists(dir / "program") ? split_lines(expected("program")).at(0) : "corvane";
  ASSERT_TRUE(!program.empty() && program.find('/') == std::string::npos)
      << "program names a program beside corvane: " << program;
  ASSERT_TRUE(fs::exists(kBinaryDir / (program + kExeSuffix)))
      << "no program " << program << " was built";
  e2e::Run run;
  run.binary = kBinaryDir / (program + kExeSuffix);
  run.cwd = work;
  run.argv = {fs::exists(dir / "argv0") ? split_lines(expected("argv0")).at(0) : program};
  if (fs::exists(dir / "args")) {
    for (const std::string& a : split_lines(expected("args"))) run.argv.push_back(a);
  }
  if (fs::exists(dir / "command_line")) {
    run.command_tail = split_lines(expected("command_line")).at(0);
    ASSERT_FALSE(run.command_tail.empty()) << "command_line holds the raw command tail";
  }
  run.env = e2e::system_environment();
  if (fs::exists(dir / "env")) {
    for (const std::string& e : split_lines(expected("env"))) run.env.push_back(e);
  }
  run.env = with_passed_through(std::move(run.env));
  if (fs::exists(dir / "close_fds")) {
    for (const std::string& fd : split_lines(expected("close_fds"))) {
      ASSERT_TRUE(fd == "0" || fd == "1" || fd == "2") << "close_fds holds 0, 1 or 2: " << fd;
      run.closed.push_back(std::stoi(fd));
    }
  }

  const e2e::Outcome outcome = e2e::run_program(run, scratch, "run", std::chrono::seconds(60));
  ASSERT_EQ(outcome.failure, "");
  EXPECT_FALSE(outcome.timed_out) << "the run was killed after 60 seconds";
  EXPECT_EQ(outcome.out, expected_output("stdout")) << "standard output";
  EXPECT_EQ(outcome.err, expected_output("stderr")) << "standard error";
  const std::string status_text = expected("status");
  EXPECT_EQ(outcome.status, status_text.empty() ? 0 : std::stoi(status_text)) << "exit status";
  if (fs::exists(dir / "files")) {
    EXPECT_EQ(list_tree(work), expected("files")) << "files left";
  }
  if (fs::exists(dir / "check")) {
    EXPECT_EQ(run_script(dir / "check", work, scratch, script_output), 0) << script_output;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, EndToEnd, ::testing::ValuesIn(case_names()),
                         [](const ::testing::TestParamInfo<std::string>& param) {
                           std::string name = param.param;
                           std::replace_if(
                               name.begin(), name.end(),
                               [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); },
                               '_');
                           return name;
                         });

}  // namespace

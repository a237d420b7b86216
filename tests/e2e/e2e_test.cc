// Runs each end-to-end case directory against the built binary (see README.md here).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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
#include <thread>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kCasesDir = CORVANE_CASES_DIR;
const fs::path kSharedInputs = fs::path(CORVANE_CASES_DIR).parent_path() / "inputs";
const fs::path kGoldenDir = fs::path(CORVANE_CASES_DIR).parent_path() / "golden";
const fs::path kBinaryDir = fs::path(CORVANE_BINARY).parent_path();
constexpr std::string_view kVersion = CORVANE_VERSION;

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

struct Outcome {
  std::string out;
  std::string err;
  int status = -1;
  bool timed_out = false;
};

// Spawns `argv` in `cwd` with `env`, stdin from /dev/null and both outputs to files in
// `scratch` whose names begin with `tag`, each descriptor of `closed` closed instead; waits at
// most `limit`.
Outcome spawn_and_wait(const std::string& binary, const std::vector<std::string>& argv,
                       const std::vector<std::string>& env, const fs::path& cwd,
                       const fs::path& scratch, const std::string& tag,
                       const std::vector<int>& closed, std::chrono::seconds limit) {
  const std::string out_path = (scratch / (tag + ".stdout")).string();
  const std::string err_path = (scratch / (tag + ".stderr")).string();
  std::vector<char*> cargv;
  cargv.reserve(argv.size() + 1);
  for (const std::string& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
  cargv.push_back(nullptr);
  std::vector<char*> cenv;
  cenv.reserve(env.size() + 1);
  for (const std::string& e : env) cenv.push_back(const_cast<char*>(e.c_str()));
  cenv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::array<std::pair<const char*, int>, 3> streams = {
      {{"/dev/null", O_RDONLY},
       {out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC},
       {err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC}}};
  for (int fd = 0; fd < 3; ++fd) {
    const auto& [path, flags] = streams.at(static_cast<std::size_t>(fd));
    if (std::find(closed.begin(), closed.end(), fd) != closed.end()) {
      posix_spawn_file_actions_addclose(&actions, fd);
    } else {
      posix_spawn_file_actions_addopen(&actions, fd, path, flags, 0600);
    }
  }
  // Change directory in the child only: the harness itself stays where it is.
  const fs::path previous = fs::current_path();
  fs::current_path(cwd);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, binary.c_str(), &actions, nullptr, cargv.data(), cenv.data());
  fs::current_path(previous);
  posix_spawn_file_actions_destroy(&actions);

  Outcome outcome;
  if (rc != 0) return outcome;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int wstatus = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &wstatus, WNOHANG);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &wstatus, 0);
      outcome.timed_out = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  outcome.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  outcome.out = read_file(out_path);
  outcome.err = read_file(err_path);
  return outcome;
}

// Runs a case's shell script in the work directory; returns its exit status and output.
int run_script(const fs::path& script, const fs::path& work, const fs::path& scratch,
               std::string& output) {
  const std::vector<std::string> env = with_passed_through(
      {"PATH=/usr/local/bin:/usr/bin:/bin", std::string("CORVANE=") + CORVANE_BINARY,
       "BINDIR=" + kBinaryDir.string(), "WORK=" + work.string(),
       std::string("SOURCE=") + CORVANE_SOURCE_DIR, "BANNER=" + golden("banner"),
       "USAGE=" + golden("usage"), "VERSION=" + std::string(kVersion)});
  const Outcome o = spawn_and_wait("/bin/sh", {"sh", script.string()}, env, work, scratch, "script",
                                   {}, std::chrono::seconds(120));
  output = o.out + o.err;
  return o.status;
}

std::string list_tree(const fs::path& root) {
  std::vector<std::string> entries;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    std::string line = it->path().lexically_relative(root).string();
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
  std::string scratch_template = (fs::temp_directory_path() / "corvane-e2e-XXXXXX").string();
  ASSERT_NE(mkdtemp(scratch_template.data()), nullptr);
  const fs::path scratch = scratch_template;
  const ScratchRemover remover(scratch);
  const fs::path work = scratch / "work";
  fs::create_directory(work);
  const std::string work_str = work.string();
  auto expand = [&](const std::string& text) { return expand_placeholders(text, work_str); };
  auto expected = [&](const char* name) {
    return fs::exists(dir / name) ? expand(read_file(dir / name)) : std::string();
  };

  if (fs::exists(dir / "input")) {
    fs::copy(dir / "input", work, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  }
  if (fs::exists(dir / "inputs")) {
    for (const std::string& name : split_lines(read_file(dir / "inputs"))) {
      fs::copy_file(kSharedInputs / name, work / name);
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
  ASSERT_TRUE(fs::exists(kBinaryDir / program)) << "no program " << program << " was built";
  std::vector<std::string> argv = {fs::exists(dir / "argv0") ? split_lines(expected("argv0")).at(0)
                                                             : program};
  if (fs::exists(dir / "args")) {
    for (const std::string& a : split_lines(expected("args"))) argv.push_back(a);
  }
  std::vector<std::string> env = {"PATH=/usr/bin:/bin"};
  if (fs::exists(dir / "env")) {
    for (const std::string& e : split_lines(expected("env"))) env.push_back(e);
  }
  std::vector<int> closed;
  if (fs::exists(dir / "close_fds")) {
    for (const std::string& fd : split_lines(expected("close_fds"))) {
      ASSERT_TRUE(fd == "0" || fd == "1" || fd == "2") << "close_fds holds 0, 1 or 2: " << fd;
      closed.push_back(std::stoi(fd));
    }
  }

  const Outcome outcome =
      spawn_and_wait((kBinaryDir / program).string(), argv, with_passed_through(std::move(env)),
                     work, scratch, "run", closed, std::chrono::seconds(60));
  EXPECT_FALSE(outcome.timed_out) << "the run was killed after 60 seconds";
  EXPECT_EQ(outcome.out, expected("stdout")) << "standard output";
  EXPECT_EQ(outcome.err, expected("stderr")) << "standard error";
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

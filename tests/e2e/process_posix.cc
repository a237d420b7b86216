#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

#include "e2e/process.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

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
  if (rc != 0) {
    outcome.failure = "can't spawn " + binary;
    return outcome;
  }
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

}  // namespace

const char* const kPlatform = "posix";

fs::path configured_path(const char* configured) {
  return configured;
}

std::vector<std::string> system_environment() {
  return {"PATH=/usr/bin:/bin"};
}

std::string script_program(const fs::path& binary, const fs::path& /*scratch*/) {
  return binary.string();
}

std::string shell_path(const fs::path& path) {
  return path.string();
}

fs::path make_scratch_dir() {
  std::string scratch_template = (fs::temp_directory_path() / "corvane-e2e-XXXXXX").string();
  if (mkdtemp(scratch_template.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return scratch_template;
}

Outcome run_program(const Run& run, const fs::path& scratch, const std::string& tag,
                    std::chrono::seconds limit) {
  return spawn_and_wait(run.binary.string(), run.argv, run.env, run.cwd, scratch, tag, run.closed,
                        limit);
}

Outcome run_shell_script(const fs::path& script, const fs::path& work, const fs::path& scratch,
                         std::vector<std::string> env, std::chrono::seconds limit) {
  env.emplace_back("PATH=/usr/local/bin:/usr/bin:/bin");
  return spawn_and_wait("/bin/sh", {"sh", script.string()}, env, work, scratch, "script", {},
                        limit);
}

}  // namespace e2e

// Running a case's program and its scripts, one variant per system: process_posix.cc spawns
// them, process_win32.cc creates them with the raw command line a Windows program receives.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace e2e {

struct Outcome {
  std::string out;
  std::string err;
  int status = -1;
  bool timed_out = false;
  std::string failure;  // why the program could not be started, when it could not
};

// One run of a built program.
struct Run {
  std::filesystem::path binary;
  std::vector<std::string> argv;  // argv[0] is the path the program is told it has
  std::string command_tail;       // on Windows, when not empty: the raw command line after argv[0]
  std::vector<std::string> env;   // NAME=VALUE, the whole environment
  std::filesystem::path cwd;
  std::vector<int> closed;  // standard descriptors closed for the run (POSIX only)
};

// The name of this system in a case's `platforms` file: "posix" or "windows".
extern const char* const kPlatform;

// Returns the path `configured` that the build wrote in (a path of the build machine) as
// this system sees it.
std::filesystem::path configured_path(const char* configured);

// Returns the variables that every run and script gets besides its own: PATH, and on
// Windows what the system and Wine need.
std::vector<std::string> system_environment();

// Returns what a script runs the program `binary` by: the binary itself, or a wrapper made
// in `scratch` that starts it with the emulator it runs under.
std::string script_program(const std::filesystem::path& binary,
                           const std::filesystem::path& scratch);

// Returns `path` spelt as a POSIX shell on this machine sees it; empty when it can't be.
std::string shell_path(const std::filesystem::path& path);

// Returns a fresh directory under the system's temporary directory.
std::filesystem::path make_scratch_dir();

// Runs `run` with standard input from the null device and both outputs to files in
// `scratch` whose names begin with `tag`; waits at most `limit`.
Outcome run_program(const Run& run, const std::filesystem::path& scratch, const std::string& tag,
                    std::chrono::seconds limit);

// Runs the shell script `script` with `sh` in `work` with the environment `env` (which gets
// PATH, and on Windows the system's variables) and waits at most `limit`; standard input is
// the null device.
Outcome run_shell_script(const std::filesystem::path& script, const std::filesystem::path& work,
                         const std::filesystem::path& scratch, std::vector<std::string> env,
                         std::chrono::seconds limit);

}  // namespace e2e

#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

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

// Returns `word` as one word of a command line that the program splits as DOS did: in
// double quotes when it is empty or holds a blank or a tab.
std::string command_word(const std::string& word) {
  if (!word.empty() && word.find_first_of(" \t") == std::string::npos) return word;
  return "\"" + word + "\"";
}

// Returns the environment block of `env`: each NAME=VALUE ended by a NUL, then one more NUL.
std::string environment_block(const std::vector<std::string>& env) {
  std::string block;
  for (const std::string& e : env) {
    block += e;
    block.push_back('\0');
  }
  block.push_back('\0');
  return block;
}

// An inheritable handle, closed when it goes away.
class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() {
    if (h_ != INVALID_HANDLE_VALUE && h_ != nullptr) CloseHandle(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return h_; }
  bool ok() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }

 private:
  HANDLE h_;
};

HANDLE open_inheritable(const fs::path& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return CreateFileW(path.wstring().c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                     disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Wine's own conversions between a Windows path and the path that its host system sees.
using ToUnix = char*(__cdecl*)(const wchar_t*);
using ToDos = wchar_t*(__cdecl*)(const char*);

template <typename Function>
Function wine_function(const char* name) {
  const HMODULE kernel = GetModuleHandleA("kernel32.dll");
  if (kernel == nullptr) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(kernel, name)));
}

// Wine's settings of the harness's own environment, which the programs and scripts it
// starts need as well: the locale that sets the ANSI code page, and where Wine keeps its
// state.
constexpr const char* kWineVariables[] = {"WINEDEBUG",  "WINEPREFIX", "WINESERVER",
                                          "WINELOADER", "LOCPATH",    "LC_ALL"};

}  // namespace

fs::path configured_path(const char* configured) {
  const auto to_dos = wine_function<ToDos>("wine_get_dos_file_name");
  if (to_dos == nullptr || configured[0] != '/') return configured;
  wchar_t* converted = to_dos(configured);
  if (converted == nullptr) return configured;
  fs::path path = converted;
  HeapFree(GetProcessHeap(), 0, converted);
  return path;
}

std::vector<std::string> system_environment() {
  std::vector<std::string> env = {"PATH=C:\\windows\\system32;C:\\windows",
                                  "SystemRoot=C:\\windows"};
  for (const char* name : kWineVariables) {
    if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
  }
  return env;
}

std::string script_program(const fs::path& binary, const fs::path& scratch) {
#if defined(CORVANE_EMULATOR)
  // One wrapper for each program, named after it: corvane's and corvane-graph's side by side.
  const fs::path wrapper = scratch / ("run-" + binary.stem().string());
  std::ofstream(wrapper, std::ios::binary)
      << "#!/bin/sh\nexec '" << CORVANE_EMULATOR << "' '" << shell_path(binary) << "' \"$@\"\n";
  return shell_path(wrapper);
#else
  (void)scratch;
  return binary.string();
#endif
}

const char* const kPlatform = "windows";

std::string shell_path(const fs::path& path) {
  const auto to_unix = wine_function<ToUnix>("wine_get_unix_file_name");
  if (to_unix == nullptr) return "";
  char* converted = to_unix(fs::absolute(path).wstring().c_str());
  if (converted == nullptr) return "";
  std::string unix_path = converted;
  HeapFree(GetProcessHeap(), 0, converted);
  return unix_path;
}

fs::path make_scratch_dir() {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate =
        fs::temp_directory_path() / ("corvane-e2e-" + std::to_string(random()));
    if (fs::create_directory(candidate)) return candidate;
  }
  throw std::runtime_error("no scratch directory could be made");
}

Outcome run_program(const Run& run, const fs::path& scratch, const std::string& tag,
                    std::chrono::seconds limit) {
  Outcome outcome;
  if (!run.closed.empty()) {
    outcome.failure = "closed standard descriptors are a POSIX matter";
    return outcome;
  }
  std::string command_line = command_word(run.argv.empty() ? "" : run.argv.front());
  if (!run.command_tail.empty()) {
    command_line += " " + run.command_tail;
  } else {
    for (std::size_t i = 1; i < run.argv.size(); ++i)
      command_line += " " + command_word(run.argv[i]);
  }
  std::string env = environment_block(run.env);
  const fs::path out_path = scratch / (tag + ".stdout");
  const fs::path err_path = scratch / (tag + ".stderr");
  const Handle in(open_inheritable("NUL", GENERIC_READ, OPEN_EXISTING));
  const Handle out(open_inheritable(out_path, GENERIC_WRITE, CREATE_ALWAYS));
  const Handle err(open_inheritable(err_path, GENERIC_WRITE, CREATE_ALWAYS));
  if (!in.ok() || !out.ok() || !err.ok()) {
    outcome.failure = "can't open the run's standard streams";
    return outcome;
  }
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in.get();
  startup.hStdOutput = out.get();
  startup.hStdError = err.get();
  PROCESS_INFORMATION process{};
  const std::string binary = run.binary.string();
  const std::string cwd = run.cwd.string();
  if (!CreateProcessA(binary.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, env.data(),
                      cwd.c_str(), &startup, &process)) {
    outcome.failure = "can't start " + binary + " (error " + std::to_string(GetLastError()) + ")";
    return outcome;
  }
  const Handle process_handle(process.hProcess);
  const Handle thread_handle(process.hThread);
  const auto ms = static_cast<DWORD>(std::chrono::milliseconds(limit).count());
  if (WaitForSingleObject(process.hProcess, ms) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 137);
    WaitForSingleObject(process.hProcess, INFINITE);
    outcome.timed_out = true;
  }
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  outcome.status = static_cast<int>(status);
  outcome.out = read_file(out_path);
  outcome.err = read_file(err_path);
  return outcome;
}

// Wine starts a program of its host system, but hands back no handle to wait on: the script
// runs inside a small runner that leaves its exit status in a file when it is done.
Outcome run_shell_script(const fs::path& script, const fs::path& work, const fs::path& scratch,
                         std::vector<std::string> env, std::chrono::seconds limit) {
  Outcome outcome;
  const std::string unix_script = shell_path(script);
  const std::string unix_work = shell_path(work);
  const std::string unix_scratch = shell_path(scratch);
  if (unix_script.empty() || unix_work.empty() || unix_scratch.empty()) {
    outcome.failure = "no POSIX shell to run " + script.string() + " with";
    return outcome;
  }
  const fs::path status_path = scratch / "script.status";
  fs::remove(status_path);
  {
    std::ofstream runner(scratch / "runner.sh", std::ios::binary);
    runner << "PATH=/usr/local/bin:/usr/bin:/bin; export PATH\n"
           << "for w in \"$E2E_SCRATCH\"/run-*; do if [ -f \"$w\" ]; then chmod +x \"$w\"; fi; "
              "done\n"
           << "cd \"$E2E_WORK\" || exit 1\n"
           << "sh \"$E2E_SCRIPT\" >\"$E2E_SCRATCH/script.stdout\" 2>\"$E2E_SCRATCH/script.stderr\""
              " </dev/null\n"
           << "echo $? >\"$E2E_SCRATCH/script.status.part\"\n"
           << "mv \"$E2E_SCRATCH/script.status.part\" \"$E2E_SCRATCH/script.status\"\n";
  }
  for (const std::string& e : system_environment()) env.push_back(e);
  env.push_back("E2E_WORK=" + unix_work);
  env.push_back("E2E_SCRIPT=" + unix_script);
  env.push_back("E2E_SCRATCH=" + unix_scratch);
  std::string block = environment_block(env);
  std::string command_line = "/bin/sh \"" + unix_scratch + "/runner.sh\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, command_line.data(), nullptr, nullptr, FALSE, 0, block.data(),
                      nullptr, &startup, &process)) {
    outcome.failure = "can't start /bin/sh (error " + std::to_string(GetLastError()) + ")";
    return outcome;
  }
  if (process.hProcess != nullptr) CloseHandle(process.hProcess);
  if (process.hThread != nullptr) CloseHandle(process.hThread);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!fs::exists(status_path)) {
    if (std::chrono::steady_clock::now() > deadline) {
      outcome.timed_out = true;
      return outcome;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  outcome.status = std::stoi(read_file(status_path));
  outcome.out = read_file(scratch / "script.stdout");
  outcome.err = read_file(scratch / "script.stderr");
  return outcome;
}

}  // namespace e2e

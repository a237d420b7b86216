// Runs the built corvane on random command lines at one thread and at several, and compares
// everything each run leaves: standard output, standard error, the exit status and the
// files in its TMP directory. The sources mix generated C files with names that fail in
// between: missing files, a directory, a file too big, a FIFO, a dangling link, a file that
// can't be read (when not run as root) and the intermediate file itself; some runs can't
// write the whole intermediate file.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A C source of `functions` definitions that call each other and some library names, with
// comments, literals, "//" comments and trigraphs on the way.
std::string random_source(std::mt19937& rng, int file, int functions) {
  std::uniform_int_distribution<int> pick(0, 99);
  std::string text;
  for (int f = 0; f < functions; ++f) {
    const int kind = pick(rng);
    if (kind < 10) text += "/* a comment { with braces } f" + std::to_string(f) + "() */\n";
    if (kind >= 10 && kind < 20) text += "// line comment g" + std::to_string(f) + "() {\n";
    if (kind >= 20 && kind < 25) text += "struct s" + std::to_string(f) + " { int a; };\n";
    text += "static int f" + std::to_string(file) + "_" + std::to_string(f) + "(int x)\n{\n";
    const int calls = pick(rng) % 6;
    for (int c = 0; c < calls; ++c) {
      const int callee = pick(rng);
      if (callee < 40) {
        text += "    f" + std::to_string(pick(rng) % 5) + "_" + std::to_string(pick(rng) % 8) +
                "(x);\n";
      } else if (callee < 60) {
        text += "    printf(\"%d }\\n\", x);\n";
      } else if (callee < 70) {
        text +=
            "    if (x ?"
            "?!?"
            "?! y) shared(x); ?"
            "?>\n";  // a trigraph brace closes early
      } else if (callee < 80) {
        text += "    while (x--) { inner" + std::to_string(c) + "(); }\n";
      } else {
        text += "    common();\n";
      }
    }
    text += "    return x;\n}\n";
  }
  return text;
}

struct Outcome {
  std::string out;
  std::string err;
  int status = -1;
  std::string files;  // the TMP directory afterwards
};

// Runs corvane with `args` in `work` through sh, at `threads` threads, with files limited
// to `file_limit` blocks of 512 bytes (none when 0), TMP a fresh directory under `work`.
Outcome run_corvane(const fs::path& work, const std::vector<std::string>& args, int threads,
                    int file_limit) {
  const fs::path tmp = work / "tmp";
  fs::remove_all(tmp);
  fs::create_directory(tmp);
  const fs::path out_path = work.parent_path() / "run.out";
  const fs::path err_path = work.parent_path() / "run.err";
  const std::string script =
      "trap '' XFSZ; " + (file_limit > 0 ? "ulimit -f " + std::to_string(file_limit) + "; " : "") +
      "exec \"$@\"";
  std::vector<std::string> argv = {"sh", "-c", script, "sh", CORVANE_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargv;
  for (std::string& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  std::vector<std::string> env = {"PATH=/usr/bin:/bin", "TMP=" + tmp.string(),
                                  "CORVANE_THREADS=" + std::to_string(threads)};
  if (const char* tsan = std::getenv("TSAN_OPTIONS"))
    env.push_back(std::string("TSAN_OPTIONS=") + tsan);
  if (const char* asan = std::getenv("ASAN_OPTIONS"))
    env.push_back(std::string("ASAN_OPTIONS=") + asan);
  std::vector<char*> cenv;
  for (std::string& e : env) cenv.push_back(e.data());
  cenv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  const fs::path previous = fs::current_path();
  fs::current_path(work);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, "/bin/sh", &actions, nullptr, cargv.data(), cenv.data());
  fs::current_path(previous);
  posix_spawn_file_actions_destroy(&actions);
  Outcome outcome;
  if (rc != 0) return outcome;
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  outcome.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  outcome.out = read_file(out_path);
  outcome.err = read_file(err_path);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(tmp)) {
    names.push_back(entry.path().filename().string() + " " +
                    std::to_string(entry.is_regular_file() ? entry.file_size() : 0));
  }
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) outcome.files += n + "\n";
  return outcome;
}

class ThreadsTest : public ::testing::Test {
 protected:
  ThreadsTest() {
    std::string dir = (fs::temp_directory_path() / "corvane-threads-XXXXXX").string();
    if (mkdtemp(dir.data()) == nullptr) throw std::runtime_error("no scratch directory");
    scratch_ = dir;
    work_ = scratch_ / "work";
    fs::create_directory(work_);
  }
  ~ThreadsTest() override {
    std::error_code ignored;
    fs::remove_all(scratch_, ignored);
  }
  ThreadsTest(const ThreadsTest&) = delete;
  ThreadsTest& operator=(const ThreadsTest&) = delete;

  fs::path scratch_;
  fs::path work_;
};

TEST_F(ThreadsTest, SeveralThreadsLeaveWhatOneLeaves) {
  std::mt19937 rng(20261221);
  std::vector<std::string> pool;
  for (int f = 0; f < 24; ++f) {
    const std::string name = "s" + std::to_string(f) + ".c";
    write_file(work_ / name, random_source(rng, f % 5, 1 + f * 3 % 40));
    pool.push_back(name);
  }
  write_file(work_ / "empty.c", "");
  write_file(work_ / "big.c", std::string(65536, 'x'));
  write_file(work_ / "limit.c", std::string(65535, '{'));
  fs::create_directory(work_ / "dir.c");
  ASSERT_EQ(mkfifo((work_ / "pipe.c").c_str(), 0600), 0);
  fs::create_symlink("nowhere.c", work_ / "dangling.c");
  write_file(work_ / "secret.c", "int hidden(void) { seen(); }\n");
  fs::permissions(work_ / "secret.c", fs::perms::none);
  for (const char* failing : {"missing.c", "empty.c", "big.c", "limit.c", "dir.c", "pipe.c",
                              "dangling.c", "secret.c", "tmp/cvn19921.018"}) {
    pool.emplace_back(failing);
  }

  std::uniform_int_distribution<int> pick(0, 999);
  std::string every_err;  // to show that the failures came up
  for (int round = 0; round < 40; ++round) {
    std::vector<std::string> args;
    const int sources = 1 + pick(rng) % 60;
    for (int s = 0; s < sources; ++s)
      args.push_back(pool[static_cast<std::size_t>(pick(rng)) % pool.size()]);
    if (pick(rng) % 3 == 0) args.emplace_back("-c");
    if (pick(rng) % 2 == 0) args.insert(args.end(), {"-n", std::to_string(2 + pick(rng) % 6)});
    if (pick(rng) % 5 == 0) args.insert(args.end(), {"-f", "f1_" + std::to_string(pick(rng) % 8)});
    // Some runs can't write the whole intermediate file: some sources' lines are cut back.
    const int file_limit = pick(rng) % 4 == 0 ? 1 + pick(rng) % 16 : 0;
    SCOPED_TRACE(testing::Message() << "round " << round << ", limit " << file_limit);

    const Outcome one = run_corvane(work_, args, 1, file_limit);
    ASSERT_NE(one.status, -1) << "corvane could not be run";
    every_err += one.err;
    for (const int threads : {2, 3, 8}) {
      const Outcome many = run_corvane(work_, args, threads, file_limit);
      EXPECT_EQ(many.out, one.out) << threads << " threads: standard output";
      EXPECT_EQ(many.err, one.err) << threads << " threads: standard error";
      EXPECT_EQ(many.status, one.status) << threads << " threads: exit status";
      EXPECT_EQ(many.files, one.files) << threads << " threads: files in TMP";
    }
  }
  for (const char* message :
       {"    can't find ", "apointed file is too big\n", "    can't write "}) {
    EXPECT_NE(every_err.find(message), std::string::npos) << "no run said " << message;
  }
}

}  // namespace

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>

#include "corvane/table/line_format.h"
#include "corvane/table/line_reader.h"
#include "platform/intermediate_file.h"
#include "test_support.h"

namespace corvane {
namespace {

// Returns true when another open of `path` could take the exclusive lock right now.
bool lock_is_free(const std::string& path) {
  const HANDLE h = CreateFileA(path.c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return true;
  OVERLAPPED whole{};
  const bool free = LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                               MAXDWORD, &whole) != 0;
  CloseHandle(h);
  return free;
}

// Returns the bytes of `file` read back through it.
std::string read_back(IntermediateFile& file) {
  std::unique_ptr<ByteReader> in = file.read_back().value();
  if (in == nullptr) return "<none>";
  std::string bytes;
  for (int c = in->get(); c != ByteReader::kEnd; c = in->get())
    bytes.push_back(static_cast<char>(c));
  return bytes;
}

// Returns a function that writes `text` into the sink it is given.
auto writing(std::string_view text) {
  return [text](ByteSink& sink) { sink.write(text); };
}

TEST(IntermediateFileWin32, HoldsTheLockUntilRemovedOrReleased) {
  testing::ScratchDir dir;
  const std::string path = dir.file("cvn19921.018");
  {
    Result<IntermediateFile> file = IntermediateFile::create(path);
    ASSERT_TRUE(file.ok());
    EXPECT_FALSE(lock_is_free(path));
  }
  EXPECT_TRUE(std::filesystem::exists(path)) << "releasing leaves the file";
  EXPECT_TRUE(lock_is_free(path));
  Result<IntermediateFile> file = IntermediateFile::create(path);
  ASSERT_TRUE(file.ok());
  EXPECT_TRUE(file->remove());
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(IntermediateFileWin32, ASecondRunWaitsAndThenOpensTheNewFile) {
  testing::ScratchDir dir;
  const std::string path = dir.file("shared.tmp");
  Result<IntermediateFile> first = IntermediateFile::create(path);
  ASSERT_TRUE(first.ok());
  ASSERT_EQ(first->append(writing("*first\n")), AppendResult::kWritten);

  auto second = std::async(std::launch::async, [&] { return IntermediateFile::create(path); });
  EXPECT_EQ(second.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  EXPECT_EQ(read_back(*first), "*first\n") << "the waiting run empties nothing";

  EXPECT_TRUE(first->remove());
  Result<IntermediateFile> file = second.get();
  ASSERT_TRUE(file.ok());
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_FALSE(lock_is_free(path));
  EXPECT_EQ(read_back(*file), "");
}

TEST(IntermediateFileWin32, EmptiesAFileThatADeadRunLeftBehind) {
  testing::ScratchDir dir;
  const std::string path = dir.write("left.tmp", "stale\r\n");
  Result<IntermediateFile> file = IntermediateFile::create(path);
  ASSERT_TRUE(file.ok());
  EXPECT_EQ(std::filesystem::file_size(path), 0U);
}

TEST(IntermediateFileWin32, WritesInTextModeAndReadsBackLineEndsAsOneByte) {
  testing::ScratchDir dir;
  Result<IntermediateFile> file = IntermediateFile::create(dir.file("cvn19921.018"));
  ASSERT_TRUE(file.ok());
  EXPECT_EQ(file->append(writing("*main\n puts\n")), AppendResult::kWritten);
  EXPECT_EQ(file->append(writing("*odd\r\n")), AppendResult::kWritten);
  EXPECT_EQ(read_back(*file), "*main\n puts\n*odd\r\n") << "a CR of its own stays";
  EXPECT_EQ(testing::read_bytes(file->path()), "*main\r\n puts\r\n*odd\r\r\n");

  // A line of 78 bytes and its line end takes 80 bytes on disk, and is still one piece of
  // 79 bytes when read back.
  const std::string line = "*" + std::string(77, 'n') + "\n";
  EXPECT_EQ(file->append(writing(line)), AppendResult::kWritten);
  std::unique_ptr<ByteReader> in = file->read_back().value();
  ASSERT_NE(in, nullptr);
  LineReader lines(*in);
  std::vector<std::string> pieces;
  while (const std::optional<LineReader::Piece> piece = lines.next())
    pieces.emplace_back(piece->bytes);
  EXPECT_EQ(pieces, (std::vector<std::string>{"*main\n", " puts\n", "*odd\r\n", line}));
}

TEST(IntermediateFileWin32, ATextEndMarkEndsTheReadBack) {
  testing::ScratchDir dir;
  Result<IntermediateFile> file = IntermediateFile::create(dir.file("cvn19921.018"));
  ASSERT_TRUE(file.ok());
  EXPECT_EQ(file->append(writing("*a\n b\x1A\n*c\n")), AppendResult::kWritten);
  EXPECT_EQ(read_back(*file), "*a\n b");
}

TEST(IntermediateFileWin32, RefusesDirectoriesDevicesAndReparsePoints) {
  testing::ScratchDir dir;
  std::filesystem::create_directory(dir.path() / "sub");
  for (const std::string& path :
       {dir.file("sub"), std::string("NUL"), std::string("nul"), dir.file("NUL"),
        dir.file("com1.tmp"), dir.file("CON"), std::string("\\\\.\\NUL"), dir.file("missing\\x")}) {
    EXPECT_FALSE(IntermediateFile::create(path).ok()) << path;
  }
}

TEST(IntermediateFileWin32, RefusesASymbolicLink) {
  testing::ScratchDir dir;
  const std::string target = dir.write("target", "precious\r\n");
  const std::string link = dir.file("link");
  // Wine 8 reports success but makes no link; unix links it shows as the files they name.
  if (CreateSymbolicLinkA(link.c_str(), target.c_str(), 0) == 0 ||
      GetFileAttributesA(link.c_str()) == INVALID_FILE_ATTRIBUTES ||
      (GetFileAttributesA(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
    GTEST_SKIP() << "the system makes no symbolic links here";
  EXPECT_FALSE(IntermediateFile::create(link).ok());
  EXPECT_EQ(testing::read_bytes(target), "precious\r\n");
}

TEST(IntermediateFileWin32, RefusesAFileWithAnotherName) {
  testing::ScratchDir dir;
  const std::string target = dir.write("target", "precious\r\n");
  ASSERT_NE(CreateHardLinkA(dir.file("cvn19921.018").c_str(), target.c_str(), nullptr), 0);
  EXPECT_FALSE(IntermediateFile::create(dir.file("cvn19921.018")).ok());
  EXPECT_EQ(testing::read_bytes(target), "precious\r\n");
}

TEST(IntermediateFileWin32, RemovalLeavesAloneWhatWasPutInItsPlace) {
  testing::ScratchDir dir;
  Result<IntermediateFile> file = IntermediateFile::create(dir.file("cvn19921.018"));
  ASSERT_TRUE(file.ok());
  ASSERT_NE(MoveFileA(file->path().c_str(), dir.file("moved").c_str()), 0);
  dir.write("cvn19921.018", "someone else's\n");
  EXPECT_FALSE(file->remove());
  EXPECT_EQ(testing::read_bytes(dir.file("cvn19921.018")), "someone else's\n");
}

}  // namespace
}  // namespace corvane

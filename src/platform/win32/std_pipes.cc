#include "platform/std_pipes.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <climits>

namespace corvane {

void prepare_standard_pipes() {
  ::_setmode(0, _O_BINARY);
  ::_setmode(1, _O_BINARY);
}

Result<std::size_t> read_standard_input_some(std::span<char> dest) {
  DWORD got = 0;
  const auto want = static_cast<DWORD>(dest.size() > INT_MAX ? INT_MAX : dest.size());
  if (!::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), dest.data(), want, &got, nullptr)) {
    const DWORD error = ::GetLastError();
    // The writer closing its end of a pipe is the end of input.
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return std::size_t{0};
    return SystemError{static_cast<int>(error), "read error"};
  }
  return static_cast<std::size_t>(got);
}

bool standard_input_ready() {
  const HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
  switch (::GetFileType(in)) {
    case FILE_TYPE_PIPE: {
      DWORD waiting = 0;
      // A pipe whose writer has gone can't be peeked: its end is there to read.
      if (!::PeekNamedPipe(in, nullptr, 0, nullptr, &waiting, nullptr)) return true;
      return waiting > 0;
    }
    case FILE_TYPE_DISK:
      return true;
    default:
      return false;
  }
}

Result<void> write_standard_output_all(std::string_view bytes) {
  const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  while (!bytes.empty()) {
    DWORD put = 0;
    const auto want = static_cast<DWORD>(bytes.size() > INT_MAX ? INT_MAX : bytes.size());
    if (!::WriteFile(out, bytes.data(), want, &put, nullptr)) {
      return SystemError{static_cast<int>(::GetLastError()), "write error"};
    }
    bytes.remove_prefix(put);
  }
  return {};
}

}  // namespace corvane

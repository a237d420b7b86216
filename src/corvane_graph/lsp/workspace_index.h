// The call graph of a workspace kept file by file, so that a file scanned again replaces
// only its own part. Calls bind as in the batch run's graph: to a definition in the caller's
// own file first, else to the first definition in input order (workspace folder by folder,
// paths in byte order, as a folder's walk lists them). Binding is looked up when asked,
// from the files that define and call each name, so no update ever touches other files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "corvane_graph/lsp/file_scan.h"
#include "corvane_graph/lsp/positions.h"
#include "corvane_graph/model/name_table.h"

namespace corvane::lsp {

using FileId = std::uint32_t;
inline constexpr std::uint32_t kNone = UINT32_MAX;

// One definition: the file and its place among the file's definitions.
struct FunctionRef {
  FileId file = kNone;
  std::uint32_t definition = kNone;
  friend bool operator==(const FunctionRef&, const FunctionRef&) = default;
};

class WorkspaceIndex {
 public:
  struct Definition {
    NameId name = 0;
    Range range;
    std::uint32_t calls_begin = 0;  // [begin, end) in File::calls
    std::uint32_t calls_end = 0;
  };
  struct Call {
    NameId name = 0;
    Range range;
    std::uint32_t owner = 0;  // the definition whose body holds it
  };
  struct File {
    std::string path;
    std::string uri;           // as the client knows the file, made once for every answer
    std::uint32_t folder = 0;  // the workspace folder's place in the client's list
    std::vector<Definition> definitions;
    std::vector<Call> calls;
    std::vector<std::pair<NameId, std::uint32_t>> definitions_by_name;  // sorted
    std::vector<std::pair<NameId, std::uint32_t>> calls_by_name;        // sorted
  };
  // The calls that one function makes of another, as indexes into the caller's calls.
  struct Calls {
    FunctionRef function;  // the caller for incoming calls, the callee for outgoing ones
    std::vector<std::uint32_t> calls;
  };
  // What lies at a position: the name of a definition or of a call.
  struct Occurrence {
    bool definition = false;
    std::uint32_t index = 0;  // into File::definitions or File::calls
  };

  // Puts `scan` in place of what the file at `path`, known to the client as `uri`, held (a
  // new file when it held nothing). Returns its id, which stays the same while the file is
  // in the index.
  FileId update(const std::string& path, std::string uri, std::uint32_t folder,
                const FileScan& scan);

  // Takes the file at `path` out; nothing happens when it is not in the index.
  void remove(const std::string& path);

  // Returns the id of the file at `path`, or nullopt when it is not in the index.
  [[nodiscard]] std::optional<FileId> find(const std::string& path) const;

  // Returns the file `id`, which must be in the index.
  [[nodiscard]] const File& file(FileId id) const { return *files_[id]; }

  // Returns the number of files in the index.
  [[nodiscard]] std::size_t file_count() const { return by_path_.size(); }

  // Returns the bytes of `name`.
  [[nodiscard]] std::string_view name(NameId name) const { return names_[name]; }

  // Returns the definition or call whose name holds `p` in `file`; nullopt when none does.
  [[nodiscard]] std::optional<Occurrence> at(FileId file, Position p) const;

  // Returns the definition that a call of `name` in `file` binds to; nullopt when no file
  // defines the name.
  [[nodiscard]] std::optional<FunctionRef> target(FileId file, NameId name) const;

  // Returns the functions whose calls bind to `f`, each with those calls, in input order.
  [[nodiscard]] std::vector<Calls> incoming(FunctionRef f) const;

  // Returns the functions that `f` calls, in the order of their first call, each with the
  // calls of it; calls of names no file defines are left out.
  [[nodiscard]] std::vector<Calls> outgoing(FunctionRef f) const;

  // Returns the definitions whose names begin with `query` (in either case), then those
  // that hold it elsewhere, each group by name and then input order; at most `limit`.
  [[nodiscard]] std::vector<FunctionRef> symbols(std::string_view query, std::size_t limit) const;

 private:
  // Returns true when file `a` comes before file `b` in input order.
  [[nodiscard]] bool before(FileId a, FileId b) const;
  // Returns the first definition of `name` in `file`, or kNone.
  [[nodiscard]] std::uint32_t first_in(FileId file, NameId name) const;
  void unlink(FileId id);

  NameTable names_;
  std::vector<std::unique_ptr<File>> files_;  // by id; null for an id free again
  std::vector<FileId> free_ids_;
  std::unordered_map<std::string, FileId> by_path_;
  std::vector<std::vector<FileId>> definers_;  // by name: the files that define it
  std::vector<std::vector<FileId>> callers_;   // by name: the files whose bodies call it
};

}  // namespace corvane::lsp

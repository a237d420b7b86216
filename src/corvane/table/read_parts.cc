#include "corvane/table/read_parts.h"
#include "corvane/table/line_format.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <new>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "bytes/byte_reader.h"
#include "corvane/table/line_reader.h"
#include "corvane/table/open_call_list.h"
#include "corvane/table/piece_name.h"
#include "corvane/table/table_part.h"
#include "pipeline/run_parts.h"
#include "texts/messages.h"

namespace corvane {
namespace {

// Stretches are at least this long, so that joining them costs little; a file has a few
// for each thread, so that a thread that finishes early takes another.
constexpr std::size_t kMinStretch = std::size_t{1} << 20;
constexpr std::size_t kStretchesPerThread = 4;

// One stretch of whole lines and what reading it apart gave.
struct Stretch {
  std::string_view bytes;
  TablePart nodes;
  std::vector<std::string> opening;  // the names of the calls before its first definition
  OpenCallList list;                 // its last definition's list; open when it has one
  bool too_many = false;             // it holds more definition lines than the whole count
  bool out_of_memory = false;

  // Appends a call named `name` to the list of its last definition, made among its nodes,
  // unless the list holds that name. Throws std::bad_alloc when memory runs out.
  void append_call(std::string_view name) {
    list.append(name, [this](std::string_view made) -> NameNode& { return nodes.add_call(made); });
  }
};

// Returns `bytes` split into stretches of at least `length` bytes (the last may be shorter),
// each but the first starting right after an LF, so that a line reader starting on it
// meets the pieces it would meet reading from the first byte.
std::vector<Stretch> split(std::string_view bytes, std::size_t length) {
  std::vector<Stretch> stretches;
  stretches.reserve(bytes.size() / length + 1);
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.size();
    if (bytes.size() - start > length) {
      const std::size_t lf = bytes.find(kLineEnd, start + length - 1);
      if (lf != std::string_view::npos) end = lf + 1;
    }
    stretches.emplace_back().bytes = bytes.substr(start, end - start);
    start = end;
  }
  return stretches;
}

// Reads the lines of `stretch`, stopping at a definition line past the first `limit` of
// its own. The calls before its first definition are kept for the list they continue when
// `keep_opening`, else dropped. Throws std::bad_alloc when memory runs out.
void read_stretch(Stretch& stretch, std::size_t limit, bool keep_opening) {
  MemoryReader in(stretch.bytes);
  LineReader lines(in);
  while (const std::optional<LineReader::Piece> piece = lines.next()) {
    if (piece->continues_line) continue;  // the remainder of a name already cut
    const char marker = piece->bytes.front();
    if (marker == kDefinitionMarker) {
      if (stretch.nodes.definitions().size() == limit) {
        stretch.too_many = true;
        return;
      }
      stretch.list.open(stretch.nodes.add_definition(piece_name(piece->bytes)));
    } else if (marker == kCallMarker) {
      if (stretch.list.is_open()) {
        stretch.append_call(piece_name(piece->bytes));
      } else if (keep_opening) {
        stretch.opening.emplace_back(piece_name(piece->bytes));
      }
    }
  }
}

// Reads every stretch, on up to `threads` threads that each take the next stretch no
// thread has taken; this thread is one of them, and reads the stretches of threads that
// can't be started. Running out of memory is kept in the stretch it happened in.
void read_stretches(std::vector<Stretch>& stretches, std::size_t limit, std::size_t threads) {
  std::atomic<std::size_t> next{0};
  const auto work = [&stretches, &next, limit] {
    for (std::size_t i = next.fetch_add(1, std::memory_order_relaxed); i < stretches.size();
         i = next.fetch_add(1, std::memory_order_relaxed)) {
      try {
        read_stretch(stretches[i], limit, i > 0);
      } catch (const std::bad_alloc&) {
        stretches[i].out_of_memory = true;
      }
    }
  };
  pipeline::run_parts(std::min(threads, stretches.size()), [&work](std::size_t) { work(); });
}

// What reading the stretches from the first line meets first.
enum class Outcome { kRead, kTooMany, kOutOfMemory };

// Returns what a reading from the first line meets first: a stretch where memory ran out,
// or the definition line past the first `limit`.
Outcome outcome_of(const std::vector<Stretch>& stretches, std::size_t limit) {
  std::size_t definitions = 0;
  for (const Stretch& stretch : stretches) {
    if (stretch.out_of_memory) return Outcome::kOutOfMemory;
    definitions += stretch.nodes.definitions().size();
    if (stretch.too_many || definitions > limit) return Outcome::kTooMany;
  }
  return Outcome::kRead;
}

// Appends the calls that open each stretch to the list of the definition read last before
// it, in file order, dropping those its list holds already; a stretch without a definition
// continues that list. Throws std::bad_alloc when memory runs out.
void join(std::vector<Stretch>& stretches) {
  Stretch* owner = nullptr;  // the stretch of the definition read last so far
  for (Stretch& stretch : stretches) {
    if (owner != nullptr) {
      for (const std::string& name : stretch.opening) owner->append_call(name);
    }
    if (stretch.list.is_open()) owner = &stretch;
  }
}

// Reads the first `expected` bytes of `file` into `into`, in as many parts as `threads`,
// side by side (each thread also takes the pages of its part). Returns false when the file
// can't be read at chosen places, or holds fewer bytes than expected.
bool read_parts_at(const IntermediateFile& file, std::span<char> into, std::size_t threads) {
  std::vector<char> whole(threads, 0);  // 1 for each part read whole
  const auto read = [&file, into, threads, &whole](std::size_t part) {
    const std::size_t begin = into.size() * part / threads;
    const std::size_t end = into.size() * (part + 1) / threads;
    const Result<std::size_t> got = file.read_at(begin, into.subspan(begin, end - begin));
    whole[part] = got && *got == end - begin ? 1 : 0;
  };
  pipeline::run_parts(threads, read);
  return std::find(whole.begin(), whole.end(), 0) == whole.end();
}

}  // namespace

std::optional<FileContents> load_intermediate_file(IntermediateFile& file, std::size_t threads) {
  try {
    threads = std::max<std::size_t>(threads, 1);
    // Where the system reads the file at chosen places, the bytes it should hold are read
    // in parts side by side, and then on to its end, should it hold more.
    if (threads > 1 && file.size() >= kMinStretch * threads &&
        file.size() < std::numeric_limits<std::size_t>::max() / 2) {
      FileContents contents;
      const auto expected = static_cast<std::size_t>(file.size());
      std::size_t capacity = contents.start(expected);
      if (read_parts_at(file, {contents.data.get(), expected}, threads)) {
        contents.size = expected;
        for (;;) {
          contents.grow_if_full(capacity);
          const std::size_t room = capacity - contents.size;
          const std::size_t got =
              file.read_at(contents.size, {contents.data.get() + contents.size, room}).value_or(0);
          contents.size += got;
          if (got < room) return contents;  // fewer only at the end of the file
        }
      }
      // Fewer bytes than expected, or no reading at places: read from the first byte.
    }
    const Result<std::unique_ptr<ByteReader>> in = file.read_back();
    if (!in) return std::nullopt;
    FileContents contents;
    const std::uint64_t expected =
        std::min<std::uint64_t>(file.size(), std::numeric_limits<std::size_t>::max() / 2);
    std::size_t capacity = contents.start(static_cast<std::size_t>(expected));
    for (;;) {
      contents.grow_if_full(capacity);
      const std::size_t room = capacity - contents.size;
      const std::size_t got = (*in)->read_into({contents.data.get() + contents.size, room});
      contents.size += got;
      if (got < room) return contents;  // fewer only at the end of the file
    }
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

std::optional<std::unique_ptr<DefTable>> read_def_table_on_threads(std::string_view bytes,
                                                                   int count, std::string_view path,
                                                                   std::size_t threads,
                                                                   ByteSink& err,
                                                                   std::size_t stretch_bytes) {
  try {
    auto table = std::make_unique<DefTable>(count);
    const std::size_t limit = count > 0 ? static_cast<std::size_t>(count) : 0;
    threads = std::max<std::size_t>(threads, 1);
    if (stretch_bytes == 0) {
      stretch_bytes = std::max(kMinStretch, bytes.size() / (threads * kStretchesPerThread) + 1);
    }
    std::vector<Stretch> stretches = split(bytes, stretch_bytes);
    read_stretches(stretches, limit, threads);
    switch (outcome_of(stretches, limit)) {
      case Outcome::kTooMany:
        report(err, {path, messages::kIllegalFormatTail});
        return std::unique_ptr<DefTable>();
      case Outcome::kOutOfMemory:
        return std::nullopt;
      case Outcome::kRead:
        break;
    }
    join(stretches);
    for (Stretch& stretch : stretches) table->append(std::move(stretch.nodes));
    return table;
  } catch (const std::bad_alloc&) {
    return std::nullopt;  // everything made so far is freed on the way here
  }
}

}  // namespace corvane

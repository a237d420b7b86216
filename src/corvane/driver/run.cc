#include "corvane/driver/run.h"
#include "corvane/table/name_lines.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "corvane/cmdline/command_line.h"
#include "corvane/cmdline/usage.h"
#include "corvane/driver/ordered_appends.h"
#include "corvane/table/def_table.h"
#include "corvane/table/link.h"
#include "corvane/table/read_parts.h"
#include "corvane/table/read_table.h"
#include "corvane/tree/printer.h"
#include "pipeline/output_thread.h"
#include "pipeline/run_in_order.h"
#include "pipeline/thread_count.h"
#include "platform/file_io.h"
#include "platform/intermediate_file.h"
#include "platform/thread.h"
#include "platform/thread_memory.h"
#include "scan/names.h"
#include "scan/scan_source.h"
#include "scan/source_text.h"
#include "texts/glyphs.h"
#include "texts/messages.h"
#include "version/version.h"

namespace corvane {
namespace {

// Loads and scans the source at `path` and appends its names to `file`.
void collect_source(const std::string& path, bool c_switch, IntermediateFile& file,
                    CollectedNames& collected, ByteSink& err) {
  std::optional<SourceText> text = load_source(path, err);
  if (!text) return;  // reported; the run goes on with the next source
  scan_source(*text, c_switch);
  int defined = 0;
  const AppendResult appended =
      file.append([&](ByteSink& lines) { defined = emit_names(*text, lines); });
  count_appended(appended, defined, file, collected, err);
}

// Appends the names of every source of `options` to `file`, one source after the other,
// in command-line order.
CollectedNames collect_names(const RunOptions& options, IntermediateFile& file, ByteSink& err) {
  CollectedNames collected;
  for (const std::string& path : options.files) {
    collect_source(path, options.c_switch, file, collected, err);
  }
  return collected;
}

// One source loaded and scanned ahead of the writer.
struct ScannedSource {
  enum class Kind {
    kReady,        // its messages and lines are here (no lines when it could not be loaded)
    kText,         // its lines could not be held: the writer emits them from `text`
    kInTurn,       // the intermediate file itself: loaded by the writer in its turn
    kOutOfMemory,  // memory ran out on the worker: the writer takes it and the rest itself
  };
  Kind kind = Kind::kReady;
  std::string messages;            // what loading it said, shown in its turn
  std::string lines;               // its lines of the intermediate file
  int definitions = 0;             // the definition lines among them
  std::optional<SourceText> text;  // kept when its lines could not be held in memory
};

// Returns true when `source`, opened from `path`, is `file` (which is `identity` when that is
// known), under whatever name.
bool is_intermediate_file(const FileReader& source, const std::string& path,
                          const IntermediateFile& file,
                          const std::optional<FileIdentity>& identity) {
  if (identity) {
    if (const Result<FileIdentity> opened = source.identity()) return *opened == *identity;
  }
  std::error_code unknown;
  return std::filesystem::equivalent(path, file.path(), unknown);
}

// Returns true when `said`, what loading an opened source printed, ends with the news that
// its text could not be held.
bool ran_out_of_memory(std::string_view said) {
  return said.ends_with(messages::kNoMemory);
}

// Returns a source that memory ran out for, with nothing kept of the attempt.
ScannedSource out_of_memory() {
  ScannedSource scanned;
  scanned.kind = ScannedSource::Kind::kOutOfMemory;
  return scanned;
}

// Loads and scans the source at `path` on a worker and writes its lines in memory, keeping
// what loading it says for its turn. `identity` tells `file` among the sources. Whatever
// fails for want of memory here is left to the writer, which does it as one thread does,
// with nothing of this attempt shown.
ScannedSource scan_ahead(const std::string& path, bool c_switch, const IntermediateFile& file,
                         const std::optional<FileIdentity>& identity, pipeline::JobContext& job) {
  ScannedSource scanned;
  try {
    StringSink said;
    std::unique_ptr<FileReader> source = open_source(path, said);
    // The intermediate file named as a source holds the lines of the sources before it by
    // the time its turn comes, and no sooner. Nothing is reported about it yet.
    if (source != nullptr && is_intermediate_file(*source, path, file, identity)) {
      scanned.kind = ScannedSource::Kind::kInTurn;
      return scanned;
    }
    if (source == nullptr) {
      scanned.messages = said.take();  // "can't find"
      return scanned;
    }
    std::optional<SourceText> text = load_opened_source(std::move(source), path, said);
    scanned.messages = said.take();
    if (!text) {
      // Too big, or no memory for its text here, where the other workers hold theirs: the
      // writer tries that again as one thread does.
      if (ran_out_of_memory(scanned.messages)) return out_of_memory();
      return scanned;
    }
    scan_source(*text, c_switch);
    try {
      StringSink lines;
      scanned.definitions = emit_names(*text, lines);
      scanned.lines = lines.take();
    } catch (const std::bad_alloc&) {
      // The writer emits the lines from the text itself, as a one-at-a-time run does.
      scanned.kind = ScannedSource::Kind::kText;
      scanned.lines.clear();
      scanned.text = std::move(text);
      return scanned;
    }
  } catch (const std::bad_alloc&) {
    return out_of_memory();
  }
  // Held until the writer has taken them; a stopping pipeline drops the result anyway.
  (void)job.reserve(scanned.messages.size() + scanned.lines.size());
  return scanned;
}

// Thrown by the writer to stop the workers when one of them ran out of memory.
struct OneAtATime {};

// Where the progress of jobs that publish none goes.
class NoMessages final : public ByteSink {
 public:
  NoMessages() : ByteSink(16) {}

 protected:
  bool drain(std::span<const char> /*bytes*/) override { return true; }
};

// The same as collect_names, with `threads` workers loading and scanning sources ahead of
// this thread, which writes each source's messages and lines in command-line order. Where
// memory runs out for the workers or for the bookkeeping of their results, they are
// stopped, whatever they hold is freed, and this thread takes the sources left, from the
// first not yet written, one after the other as collect_names does.
CollectedNames collect_names_ahead(const RunOptions& options, std::size_t threads,
                                   IntermediateFile& file, ByteSink& err) {
  // A wide window: a worker that the system stops for a while, or a big source, holds up
  // the writer only once all the others have filled the window. Each source's lines are
  // counted against the bytes too, so the window holds some 16 MiB at most.
  const pipeline::Window window{
      .threads = threads, .items = 128 * threads, .bytes = std::size_t{16} << 20};
  CollectedNames collected;
  std::size_t next = 0;  // the first source whose messages and lines are not yet taken
  try {
    // The file's own sink, which the writer needs for a source whose lines could not be
    // held and for the file itself named as a source, is made now, as a run of one thread
    // makes it at its first source: made later, while the workers hold memory, it could be
    // refused, and that source's lines lost.
    (void)file.append([](ByteSink& /*lines*/) {});
    OrderedAppends appends(file, collected, err);
    const Result<FileIdentity> known = file.identity();
    const std::optional<FileIdentity> identity =
        known ? std::optional<FileIdentity>(*known) : std::nullopt;
    auto consume = [&](std::size_t index, ScannedSource&& scanned) {
      switch (scanned.kind) {
        case ScannedSource::Kind::kOutOfMemory:
          throw OneAtATime{};
        case ScannedSource::Kind::kInTurn:
          // Done here whatever happens to it, as a one-at-a-time run does it.
          next = index + 1;
          appends.flush();
          collect_source(options.files[index], options.c_switch, file, collected, err);
          break;
        case ScannedSource::Kind::kText: {
          // Its lines are emitted from the text itself, as a one-at-a-time run does.
          next = index + 1;
          appends.flush();
          err.write(scanned.messages);
          int defined = 0;
          const AppendResult appended =
              file.append([&](ByteSink& lines) { defined = emit_names(*scanned.text, lines); });
          count_appended(appended, defined, file, collected, err);
          break;
        }
        case ScannedSource::Kind::kReady:
          appends.add(std::move(scanned.messages), std::move(scanned.lines), scanned.definitions);
          break;
      }
      next = index + 1;
    };
    NoMessages no_progress;  // the jobs' messages come with their results
    try {
      pipeline::run_in_order(
          options.files.size(), window,
          [&](std::size_t index, pipeline::JobContext& job) {
            return scan_ahead(options.files[index], options.c_switch, file, identity, job);
          },
          consume, no_progress, [&] { appends.flush(); });
    } catch (const OneAtATime&) {
    } catch (const std::bad_alloc&) {
    }
    appends.flush();
  } catch (const std::bad_alloc&) {
    // Not even the room to hold sources: nothing was taken.
  }
  for (; next < options.files.size(); ++next) {
    collect_source(options.files[next], options.c_switch, file, collected, err);
  }
  return collected;
}

// The same as collect_names_ahead. Under a cap of memory it runs on a thread of its own
// when one can be had: the blocks that the writer frees during the scan are kept in caches
// of the thread that frees them, scattered over the heap, until that thread ends. Once it
// has, and every block the scan held is free, the heap gives back what it can, so that
// reading back finds the memory that a run of one thread finds.
CollectedNames collect_names_apart(const RunOptions& options, std::size_t threads,
                                   IntermediateFile& file, ByteSink& err) {
  if (!memory_is_capped()) return collect_names_ahead(options, threads, file, err);
  std::optional<CollectedNames> collected;
  std::exception_ptr error;
  bool started = false;
  try {
    const Thread scanning([&] {
      try {
        collected = collect_names_ahead(options, threads, file, err);
      } catch (...) {
        error = std::current_exception();
      }
    });
    started = true;
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
  // Without a thread for it, the scan runs here.
  if (!started) return collect_names_ahead(options, threads, file, err);
  if (error != nullptr) std::rethrow_exception(error);
  give_back_free_memory();
  return *collected;
}

// Deletes the intermediate file held in `file`. With `threads` above 1 only its name goes
// here; the file is closed, its storage freed and its lock released by the thread returned,
// while the tree is linked and printed: freeing a large file takes the system a while.
// Either way the file is no longer at its path when this returns.
Thread remove_file(std::optional<IntermediateFile>& file, std::size_t threads) {
  // A file that can't be deleted keeps status 0 on purpose: the tree is complete, and the
  // next run empties the file anyway.
  if (threads <= 1) {
    (void)file->remove();
    return {};
  }
  (void)file->remove_name();
  auto close_file = [held = std::move(*file)]() mutable {
    const IntermediateFile closing = std::move(held);
  };
  file.reset();
  try {
    return Thread(std::move(close_file));
  } catch (const std::system_error&) {
    return {};  // no thread to be had: closed here, with `close_file`
  } catch (const std::bad_alloc&) {
    return {};  // nor the memory for one: the same
  }
}

// Prints the forest of `table` (of nothing when it could not be read) to `out`: the tree of
// the function that -f names, or every root. The calls are linked, and the roots' trees
// drawn, on up to `threads` threads.
void print_tree(DefTable* table, std::size_t threads, const RunOptions& options, ByteSink& out,
                ByteSink& err) {
  const NameNode* start = table != nullptr ? link_calls(*table, threads) : nullptr;
  if (options.function_name) {
    start = table != nullptr ? find_definition(*table, *options.function_name) : nullptr;
    if (start == nullptr) {
      messages::say(err, messages::kFunctionNotFound);
      return;
    }
  }
  print_forest(start, options.max_nest, tree_glyphs(options.j_switch), threads, out, err);
}

// Returns the table read from `file`, written with `count` definition lines: on up to
// `threads` threads from its bytes held whole when they and the parts read apart fit in
// memory, else as a stream, as one thread reads it. Returns null after the reason has been
// printed to `err`. The file stays at its path.
std::unique_ptr<DefTable> read_table(IntermediateFile& file, int count, std::size_t threads,
                                     ByteSink& err) {
  if (threads > 1) {
    std::optional<std::unique_ptr<DefTable>> table;
    if (std::optional<FileContents> bytes = load_intermediate_file(file, threads)) {
      table = read_def_table_on_threads(bytes->bytes(), count, file.path(), threads, err);
    }
    if (table) return std::move(*table);
    // Memory ran out, with nothing said and everything freed: read as one thread reads,
    // in what the threads gave back.
    give_back_free_memory();
  }
  return read_intermediate_file(file, count, err);
}

// Collects the names of the sources of `options` in `file` on `threads` threads, reads them
// back, deletes the file and prints the tree. Returns the run's exit status.
ExitStatus scan_and_print(const RunOptions& options, std::optional<IntermediateFile>& file,
                          std::size_t threads, ByteSink& out, ByteSink& err) {
  const CollectedNames names = threads == 1 ? collect_names(options, *file, err)
                                            : collect_names_apart(options, threads, *file, err);
  const std::unique_ptr<DefTable> table = read_table(*file, names.definitions, threads, err);
  // The file is deleted whether or not the table was read, and before anything is printed.
  const Thread closing = remove_file(file, threads);
  print_tree(table.get(), threads, options, out, err);
  const bool output_lost = !out.finish();
  if (output_lost) messages::say(err, messages::kCantWriteOutput);

  // The one decision of the exit status of a run that got this far. Kept at 0 on purpose:
  // sources that can't be found, are too big or don't fit in memory (each reported, the
  // run going on without them); an intermediate file that can't be read back or holds a
  // definition line too many (reported; no tree); a function that -f names but no source
  // defines (reported); and cuts at the nest limit (reported). Only lost output fails it.
  return names.lines_lost || output_lost ? ExitStatus::kWriteFailed : ExitStatus::kSuccess;
}

}  // namespace

ExitStatus run(std::span<const std::string> args, ByteSink& out, ByteSink& err) {
  const std::string program = args.empty() ? std::string() : args.front();
  report(err, {messages::kBannerHead, kVersion, messages::kBannerTail});

  const std::optional<RunOptions> options = parse_command_line(args, err);
  if (!options) {
    print_usage(program, err);
    return ExitStatus::kRejected;
  }
  // The intermediate file is created, or refused, before any source is read.
  Result<IntermediateFile> created = IntermediateFile::create(options->temp_path);
  if (!created) {
    messages::say(err, messages::kCantMakeTempFile);
    print_usage(program, err);
    return ExitStatus::kRejected;
  }
  std::optional<IntermediateFile> file(std::move(created).value());
  if (options->h_switch) {
    // The empty intermediate file stays on disk; only the lock is released.
    print_usage(program, err);
    return ExitStatus::kSuccess;
  }

  // One thread reads the sources one after the other; more load and scan them ahead, and
  // then the output is written on a thread of its own, with the same writes, while this one
  // goes on printing.
  const std::size_t threads = pipeline::thread_count_from_environment();
  if (threads == 1) return scan_and_print(*options, file, threads, out, err);
  // Under a cap of memory the output is written here too: the output thread's stack and
  // buffers, and the blocks it frees all over the heap while the sources are scanned, would
  // leave reading back less memory than a run of one thread has.
  if (memory_is_capped()) return scan_and_print(*options, file, threads, out, err);
  // Without a thread, or the memory for it and its sinks, the output is written here.
  std::optional<OutputThread> output;
  std::optional<HandedSink> handed_out;
  std::optional<HandedSink> handed_err;
  try {
    output.emplace();
    handed_out.emplace(*output, out, out.capacity());
    handed_err.emplace(*output, err, err.capacity());
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
  if (!handed_err) return scan_and_print(*options, file, threads, out, err);
  return scan_and_print(*options, file, threads, *handed_out, *handed_err);
}

}  // namespace corvane

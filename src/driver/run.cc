#include "driver/run.h"
#include "graph/name_lines.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "cmdline/command_line.h"
#include "cmdline/usage.h"
#include "driver/ordered_appends.h"
#include "graph/def_table.h"
#include "graph/link.h"
#include "graph/read_parts.h"
#include "graph/read_table.h"
#include "pipeline/output_thread.h"
#include "pipeline/run_in_order.h"
#include "pipeline/thread_count.h"
#include "platform/file_io.h"
#include "platform/intermediate_file.h"
#include "scan/names.h"
#include "scan/scan_source.h"
#include "scan/source_text.h"
#include "texts/glyphs.h"
#include "texts/messages.h"
#include "tree/printer.h"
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
  bool in_turn = false;  // the intermediate file itself: loaded by the writer in its turn
  bool loaded = false;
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

// Loads and scans the source at `path` on a worker, its messages going to the job's
// progress text, and writes its lines in memory. `identity` tells `file` among the sources.
ScannedSource scan_ahead(const std::string& path, bool c_switch, const IntermediateFile& file,
                         const std::optional<FileIdentity>& identity, pipeline::JobContext& job) {
  ScannedSource scanned;
  std::unique_ptr<FileReader> source = open_source(path, job.progress());
  if (source == nullptr) return scanned;  // reported; nothing to append
  // The intermediate file named as a source holds the lines of the sources before it by the
  // time its turn comes, and no sooner. Nothing is reported about it yet.
  if (is_intermediate_file(*source, path, file, identity)) {
    scanned.in_turn = true;
    return scanned;
  }
  std::optional<SourceText> text = load_opened_source(std::move(source), path, job.progress());
  if (!text) return scanned;  // reported; nothing to append
  scanned.loaded = true;
  scan_source(*text, c_switch);
  try {
    StringSink lines;
    scanned.definitions = emit_names(*text, lines);
    scanned.lines = lines.take();
  } catch (const std::bad_alloc&) {
    // The writer emits the lines from the text itself, as a one-at-a-time run does.
    scanned.lines.clear();
    scanned.text = std::move(text);
    return scanned;
  }
  // Held until the writer has taken them; a stopping pipeline drops the result anyway.
  (void)job.reserve(scanned.lines.size());
  return scanned;
}

// The same as collect_names, with `threads` workers loading and scanning sources ahead of
// this thread, which writes each source's messages and lines in command-line order.
CollectedNames collect_names_ahead(const RunOptions& options, std::size_t threads,
                                   IntermediateFile& file, ByteSink& err) {
  // A wide window: a worker that the system stops for a while, or a big source, holds up
  // the writer only once all the others have filled the window. Each source's lines are
  // counted against the bytes too, so the window holds some 16 MiB at most.
  const pipeline::Window window{
      .threads = threads, .items = 128 * threads, .bytes = std::size_t{16} << 20};
  CollectedNames collected;
  OrderedAppends appends(file, collected, err);
  const Result<FileIdentity> known = file.identity();
  const std::optional<FileIdentity> identity =
      known ? std::optional<FileIdentity>(*known) : std::nullopt;
  auto consume = [&](std::size_t index, ScannedSource&& scanned) {
    if (scanned.in_turn) {
      appends.flush();
      collect_source(options.files[index], options.c_switch, file, collected, err);
    } else if (scanned.text) {
      // Its lines are emitted from the text itself, as a one-at-a-time run does.
      appends.flush();
      int defined = 0;
      const AppendResult appended =
          file.append([&](ByteSink& lines) { defined = emit_names(*scanned.text, lines); });
      count_appended(appended, defined, file, collected, err);
    } else if (scanned.loaded) {
      appends.add(std::move(scanned.lines), scanned.definitions);
    }
  };
  try {
    pipeline::run_in_order(
        options.files.size(), window,
        [&](std::size_t index, pipeline::JobContext& job) {
          return scan_ahead(options.files[index], options.c_switch, file, identity, job);
        },
        consume, appends.messages(), [&] { appends.flush(); });
  } catch (...) {
    appends.flush();
    throw;
  }
  appends.flush();
  return collected;
}

// Deletes the intermediate file held in `file`. With `threads` above 1 only its name goes
// here; the file is closed, its storage freed and its lock released by the thread returned,
// while the tree is linked and printed: freeing a large file takes the system a while.
// Either way the file is no longer at its path when this returns.
std::optional<std::jthread> remove_file(std::optional<IntermediateFile>& file,
                                        std::size_t threads) {
  // A file that can't be deleted keeps status 0 on purpose: the tree is complete, and the
  // next run empties the file anyway.
  if (threads <= 1) {
    (void)file->remove();
    return std::nullopt;
  }
  (void)file->remove_name();
  auto close_file = [held = std::move(*file)]() mutable {
    const IntermediateFile closing = std::move(held);
  };
  file.reset();
  try {
    return std::jthread(std::move(close_file));
  } catch (const std::system_error&) {
    return std::nullopt;  // no thread to be had: closed here, with `close_file`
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

// Collects the names of the sources of `options` in `file` on `threads` threads, reads them
// back, deletes the file and prints the tree. Returns the run's exit status.
ExitStatus scan_and_print(const RunOptions& options, std::optional<IntermediateFile>& file,
                          std::size_t threads, ByteSink& out, ByteSink& err) {
  const CollectedNames names = threads == 1 ? collect_names(options, *file, err)
                                            : collect_names_ahead(options, threads, *file, err);
  // More threads read the file's bytes whole, delete it, and then read its lines apart; a
  // file that can't be held in memory is read as a stream, as one thread reads it.
  std::optional<FileContents> bytes;
  if (threads > 1) bytes = load_intermediate_file(*file, threads);
  std::unique_ptr<DefTable> table;
  if (!bytes) table = read_intermediate_file(*file, names.definitions, err);
  const std::string file_path = file->path();
  // The file is deleted whether or not the table was read, and before anything is printed.
  const std::optional<std::jthread> closing = remove_file(file, threads);
  if (bytes) {
    table = read_def_table_on_threads(bytes->bytes(), names.definitions, file_path, threads, err);
    bytes.reset();
  }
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
  std::optional<OutputThread> output;
  try {
    output.emplace();
  } catch (const std::system_error&) {
    return scan_and_print(*options, file, threads, out, err);
  }
  HandedSink handed_out(*output, out, out.capacity());
  HandedSink handed_err(*output, err, err.capacity());
  return scan_and_print(*options, file, threads, handed_out, handed_err);
}

}  // namespace corvane

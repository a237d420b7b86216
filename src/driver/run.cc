#include "driver/run.h"

#include <memory>
#include <optional>

#include "cmdline/command_line.h"
#include "cmdline/usage.h"
#include "driver/messages.h"
#include "graph/def_table.h"
#include "graph/link.h"
#include "graph/read_table.h"
#include "platform/intermediate_file.h"
#include "scan/names.h"
#include "scan/scan_source.h"
#include "scan/source_text.h"
#include "tree/glyphs.h"
#include "tree/printer.h"
#include "version/version.h"

namespace corvane {
namespace {

// What collect_names left in the intermediate file.
struct CollectedNames {
  int definitions = 0;      // the definition lines the file holds
  bool lines_lost = false;  // the lines of some source could not be written
};

// Appends the names of every source of `options` to `file`, in command-line order: the
// lines of a source that can't all be written are left out whole, and not counted.
CollectedNames collect_names(const RunOptions& options, IntermediateFile& file, ByteSink& err) {
  CollectedNames collected;
  for (const std::string& path : options.files) {
    std::optional<SourceText> text = load_source(path, err);
    if (!text) continue;  // reported; the run goes on with the next source
    scan_source(*text, options.c_switch);
    int defined = 0;
    const AppendResult appended =
        file.append([&](ByteSink& lines) { defined = emit_names(*text, lines); });
    if (appended == AppendResult::kWritten) {
      collected.definitions += defined;
    } else {
      // Cut back or not (kLost), the source's definitions are not counted; lines left
      // behind make the file read back as holding a definition line too many.
      messages::say_about(err, messages::kCantWriteHead, file.path());
      collected.lines_lost = true;
    }
  }
  return collected;
}

// Prints the forest of `table` (of nothing when it could not be read) to `out`: the tree of
// the function that -f names, or every root.
void print_tree(DefTable* table, const RunOptions& options, ByteSink& out, ByteSink& err) {
  const NameNode* start = table != nullptr ? link_calls(*table) : nullptr;
  if (options.function_name) {
    start = table != nullptr ? find_definition(*table, *options.function_name) : nullptr;
    if (start == nullptr) {
      messages::say(err, messages::kFunctionNotFound);
      return;
    }
  }
  print_forest(start, options.max_nest, tree_glyphs(options.j_switch), out, err);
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
  std::optional<IntermediateFile> file = IntermediateFile::create(options->temp_path);
  if (!file) {
    messages::say(err, messages::kCantMakeTempFile);
    print_usage(program, err);
    return ExitStatus::kRejected;
  }
  if (options->h_switch) {
    // The empty intermediate file stays on disk; only the lock is released.
    print_usage(program, err);
    return ExitStatus::kSuccess;
  }

  const CollectedNames names = collect_names(*options, *file, err);
  const std::unique_ptr<DefTable> table = read_intermediate_file(*file, names.definitions, err);
  // Whether or not the table was read. A file that can't be deleted keeps status 0 on
  // purpose: the tree is complete, and the next run empties the file anyway.
  (void)file->remove();
  print_tree(table.get(), *options, out, err);
  const bool output_lost = !out.flush();
  if (output_lost) messages::say(err, messages::kCantWriteOutput);

  // The one decision of the exit status of a run that got this far. Kept at 0 on purpose:
  // sources that can't be found, are too big or don't fit in memory (each reported, the
  // run going on without them); an intermediate file that can't be read back or holds a
  // definition line too many (reported; no tree); a function that -f names but no source
  // defines (reported); and cuts at the nest limit (reported). Only lost output fails it.
  return names.lines_lost || output_lost ? ExitStatus::kWriteFailed : ExitStatus::kSuccess;
}

}  // namespace corvane

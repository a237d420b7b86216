#include "driver/run.h"

#include <memory>
#include <optional>

#include "cmdline/command_line.h"
#include "cmdline/usage.h"
#include "graph/def_table.h"
#include "graph/link.h"
#include "graph/read_table.h"
#include "scan/names.h"
#include "scan/scan_source.h"
#include "scan/source_text.h"
#include "tree/glyphs.h"
#include "tree/printer.h"

namespace corvane {

void print_banner(ByteSink& err) {
  report(err, {"\n"
               " Corvane version 1.07 (CVN)\n"
               " Prints the call tree of C source files.\n"
               "\n"});
}

ExitStatus run(std::span<const std::string> args, ByteSink& out, ByteSink& err) {
  const std::string program = args.empty() ? std::string() : args.front();
  print_banner(err);

  std::optional<RunOptions> options = parse_command_line(args, err);
  if (!options) {
    print_usage(program, err);
    return ExitStatus::kRejected;
  }
  if (options->h_switch) {
    // The empty intermediate file stays on disk; only the lock is released.
    print_usage(program, err);
    return ExitStatus::kSuccess;
  }

  int total = 0;              // definition lines in the intermediate file
  bool write_failed = false;  // some lines or some of the tree got lost on the way out
  {
    NameFile names(options->temp_path());  // closed before the file is read back
    for (const std::string& file : options->files) {
      std::optional<SourceText> text = load_source(file, err);
      if (!text) continue;
      scan_source(*text, options->c_switch);
      const int defined = names.append(*text, err);
      if (defined >= 0) total += defined;
      if (defined == kCantWrite) write_failed = true;
    }
  }

  std::unique_ptr<DefTable> table = build_def_table(options->temp_path(), total, err);
  options->temp_file.remove();  // whether or not the table was built; a failure is ignored

  const NameNode* start = link_calls(table.get());
  if (options->function_name) {
    start = find_definition(table.get(), *options->function_name);
    if (start == nullptr) {
      report(err, {"   *** function name not found\n"});
    } else {
      print_forest(start, options->max_nest, active_glyphs(), out, err);
    }
  } else {
    print_forest(start, options->max_nest, active_glyphs(), out, err);
  }
  if (!out.flush()) {
    report(err, {"    can't write standard output\n"});
    write_failed = true;
  }
  return write_failed ? ExitStatus::kWriteFailed : ExitStatus::kSuccess;
}

}  // namespace corvane

// Fuzzes the call graph and the printer. The first byte of the input is a control byte, the
// rest an intermediate file:
//   bits 0-2  the nesting limit, 1 to 8
//   bits 3-4  the table's count: the file's definition lines - 1, + 0, + 1 or + 2
//   bit 5     select one definition as -f does, bits 6-7 choosing which
// The file is read back into a table as a one-thread run reads it (and must give what the
// reader of a run on more threads gives), linked and printed with both glyph sets. What the
// printer writes is compared with a plain recursive printer, which is safe at these small
// depths.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bytes/byte_sink.h"
#include "corvane/table/def_table.h"
#include "corvane/table/link.h"
#include "corvane/table/name_node.h"
#include "corvane/table/read_parts.h"
#include "corvane/tree/printer.h"
#include "support/reference_printer.h"
#include "support/test_tables.h"
#include "texts/glyphs.h"

namespace corvane {
namespace {

// Trees are printed again below every call, so a small file can make a huge forest; forests
// of more lines than this are not printed.
constexpr std::size_t kLineBudget = 20000;

void require(bool holds) {
  if (!holds) std::abort();
}

void require_sound_table(DefTable& table) {
  for (const NameNode* definition : table.definitions()) {
    require(definition->name.size() <= kMaxName);
    require(definition->name.find_first_of(std::string_view("\n\0", 2)) == std::string_view::npos);
    std::vector<std::string_view> seen;
    for (const NameNode* call = definition->children; call != nullptr; call = call->next) {
      require(call->children == MARK);
      require(call->name.size() <= kMaxName);
      for (const std::string_view name : seen) require(name != call->name);
      seen.push_back(call->name);
    }
  }
}

// Returns true when `a` and `b` hold the same definitions with the same call lists.
bool same_tables(DefTable& a, DefTable& b) {
  const auto defs_a = a.definitions();
  const auto defs_b = b.definitions();
  if (defs_a.size() != defs_b.size()) return false;
  for (std::size_t i = 0; i < defs_a.size(); ++i) {
    if (defs_a[i]->name != defs_b[i]->name) return false;
    const NameNode* x = defs_a[i]->children;
    const NameNode* y = defs_b[i]->children;
    for (; x != nullptr && y != nullptr; x = x->next, y = y->next) {
      if (x->name != y->name) return false;
    }
    if (x != y) return false;
  }
  return true;
}

void print_and_compare(const NameNode* start, int nest) {
  std::size_t lines = 0;
  for (const TreeGlyphs* glyphs : {&kAsciiGlyphs, &kShiftJisGlyphs}) {
    std::string expected_out;
    std::string expected_err;
    if (!reference::RecursivePrinter(nest, *glyphs, kLineBudget)
             .print(start, expected_out, expected_err)) {
      return;
    }
    StringSink out;
    StringSink err;
    print_forest(start, nest, *glyphs, 1, out, err);
    require(out.str() == expected_out);
    require(err.str() == expected_err);
    std::size_t n = 0;
    for (const char c : expected_out) n += c == '\n' ? 1 : 0;
    require(glyphs == &kAsciiGlyphs || n == lines);
    lines = n;
  }
}

void fuzz_one(std::string_view input) {
  if (input.empty()) return;
  const auto control = static_cast<unsigned char>(input.front());
  const std::string_view file = input.substr(1);
  const int nest = 1 + (control & 7);
  const int lines = testing::definition_lines(file);
  const int count = lines + ((control >> 3) & 3) - 1;

  StringSink err;
  std::unique_ptr<DefTable> table = testing::table_from(file, err, count);
  if (lines > std::max(count, 0)) {  // a definition line too many
    require(table == nullptr && err.str() == testing::kTestPath + " has illegal format");
  } else {
    require(table != nullptr && err.str().empty());
    require(table->definitions().size() == static_cast<std::size_t>(lines));
    require_sound_table(*table);
  }
  // The reader of a run on more threads, which takes the file's bytes whole, reads the same.
  StringSink whole_err;
  std::optional<std::unique_ptr<DefTable>> read_whole =
      read_def_table_on_threads(file, count, testing::kTestPath, 1, whole_err);
  require(read_whole.has_value());
  const std::unique_ptr<DefTable> whole = std::move(*read_whole);
  require(whole_err.str() == err.str());
  require((whole == nullptr) == (table == nullptr));
  if (table != nullptr) require(same_tables(*table, *whole));

  const NameNode* start = table != nullptr ? link_calls(*table) : nullptr;
  if ((control & 0x20) != 0 && table != nullptr && !table->definitions().empty()) {
    const auto definitions = table->definitions();
    const NameNode* chosen = definitions[(control >> 6) % definitions.size()];
    const std::string name(chosen->name);
    start = find_definition(*table, name);
    require(start != nullptr && start->name == name && start->next == nullptr);
    for (const NameNode* before : definitions) {
      if (before == start) break;
      require(before->name != name);
    }
  }
  print_and_compare(start, nest);
}

}  // namespace
}  // namespace corvane

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  corvane::fuzz_one({reinterpret_cast<const char*>(data), size});
  return 0;
}

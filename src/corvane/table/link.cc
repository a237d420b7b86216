#include "corvane/table/link.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <vector>

#include "corvane/table/name_hash.h"
#include "corvane/table/name_index.h"
#include "pipeline/run_parts.h"

namespace corvane {
namespace {

// Below this many call nodes a part, more threads cost more than they save.
constexpr std::size_t kCallsPerThread = std::size_t{1} << 16;

// Returns the first definition of `table` named `name`, or null when there is none.
NameNode* first_definition(DefTable& table, std::string_view name) {
  for (NameNode* const definition : table.definitions()) {
    if (definition->name == name) return definition;
  }
  return nullptr;
}

// Binds `call` to `callee`, the first definition of its name, when there is one. Calls
// bound on other threads may mark the same definition at the same time, all with the same
// value.
void bind(NameNode& call, NameNode* callee) {
  if (callee == nullptr) return;
  call.children = callee->children;
  std::atomic_ref<const NameNode*>(callee->next).store(MARK, std::memory_order_relaxed);
}

// Binds the calls of part `part` of `parts` of `table` through `index`. Most lookups miss
// the caches, so the home slot of each call's name is fetched a few calls before the lookup
// that needs it.
void bind_part(DefTable& table, const NameIndex& index, std::size_t part, std::size_t parts) {
  constexpr std::size_t kAhead = 16;
  struct Pending {
    NameNode* call = nullptr;
    std::uint64_t hash = 0;
  };
  std::array<Pending, kAhead> pending{};
  std::size_t seen = 0;
  table.for_each_call_of_part(part, parts, [&](NameNode& call) {
    const std::uint64_t hash = hash_name(call.name);
    index.prefetch(hash);
    Pending& due = pending[seen % kAhead];
    if (seen >= kAhead) bind(*due.call, index.find(due.call->name, due.hash));
    due = {&call, hash};
    ++seen;
  });
  for (std::size_t k = seen > kAhead ? seen - kAhead : 0; k < seen; ++k) {
    const Pending& due = pending[k % kAhead];
    bind(*due.call, index.find(due.call->name, due.hash));
  }
}

// Binds every call of `table` through `index`, the calls split among up to `threads`
// threads: each call is bound on its own to the one definition the index gives, so the
// outcome does not depend on which thread binds it or when.
void bind_all(DefTable& table, const NameIndex& index, std::size_t threads, std::size_t calls) {
  const std::size_t parts = std::clamp<std::size_t>(calls / kCallsPerThread, 1, threads);
  pipeline::run_parts(parts, [&](std::size_t part) { bind_part(table, index, part, parts); });
}

}  // namespace

const NameNode* link_calls(DefTable& table, std::size_t threads) {
  // Every call node belongs to exactly one call list, so visiting them all binds every
  // list; the outcome does not depend on the order, as each call binds to the first
  // definition of its name. The index finds that definition at once; should the threads'
  // share of its making not fit in memory, one thread makes it, and should the index
  // itself not fit, the walk from the first slot finds the same one.
  threads = std::max<std::size_t>(threads, 1);
  std::optional<NameIndex> index;
  for (const std::size_t makers : {threads, std::size_t{1}}) {
    try {
      index.emplace(table.definitions(), makers);
      break;
    } catch (const std::bad_alloc&) {
      index.reset();
    }
  }
  if (index) {
    bind_all(table, *index, threads, table.call_count());
  } else {
    table.for_each_call(
        [&table](NameNode& call) { bind(call, first_definition(table, call.name)); });
  }

  NameNode* head = nullptr;
  NameNode* tail = nullptr;
  for (NameNode* const definition : table.definitions()) {
    if (definition->next == MARK) continue;
    if (tail == nullptr) {
      head = definition;
    } else {
      tail->next = definition;
    }
    tail = definition;
  }
  return head;
}

const NameNode* find_definition(DefTable& table, std::string_view name) {
  NameNode* const definition = first_definition(table, name);
  if (definition != nullptr) definition->next = nullptr;
  return definition;
}

}  // namespace corvane

// The one record of the call graph, used for definitions and for calls alike.
#pragma once

#include <cstddef>
#include <string_view>

#include "corvane/table/line_format.h"
#include "platform/intermediate_file.h"

namespace corvane {

// The longest name kept, as the intermediate file's line format sets it; longer names are
// cut to their first kMaxName bytes.
inline constexpr std::size_t kMaxName = kMaxNameLength;

struct NameNode {
  // Definition: MARK once some call binds to it, else the following root (null for the
  // last). Call: the following call of the same list (null for the last).
  const NameNode* next = nullptr;
  // Definition: the head of its call list (null when it calls nothing). Call: MARK while
  // no definition of the callee is known, then the head of the callee's call list.
  const NameNode* children = nullptr;
  // At most kMaxName bytes, followed in memory by a NUL that the table owns.
  std::string_view name;
};

// The node that MARK points at; it belongs to no table and is never written.
inline constexpr NameNode kMarkNode{};

// A non-null link that equals no node: "callee not defined" in a call's `children`,
// "called" in a definition's `next`.
inline constexpr const NameNode* MARK = &kMarkNode;

}  // namespace corvane

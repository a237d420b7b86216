// The call list that call lines are appended to while the intermediate file is read: the
// list of the definition read last, shared by the reader of the whole file and the readers
// of its stretches.
#pragma once

#include <string_view>

#include "corvane/table/call_list_names.h"
#include "corvane/table/name_node.h"

namespace corvane {

class OpenCallList {
 public:
  // Returns true once a definition has been opened. Never fails.
  [[nodiscard]] bool is_open() const { return definition_ != nullptr; }

  // Starts appending to the list of `definition`, just read, which holds no calls. Never
  // fails.
  void open(NameNode& definition) {
    definition_ = &definition;
    tail_ = nullptr;
    names_.clear();
  }

  // Appends a call named `name`, made by `make_call(name)` (which returns a NameNode&), at
  // the tail of the open list, unless the list holds a call of that name already; a list
  // must be open. Throws std::bad_alloc when memory runs out; the reading ends there.
  template <typename MakeCall>
  void append(std::string_view name, MakeCall&& make_call) {
    if (names_.contains(definition_->children, name)) return;
    NameNode& call = make_call(name);
    if (tail_ == nullptr) {
      definition_->children = &call;
    } else {
      tail_->next = &call;
    }
    tail_ = &call;
    names_.add(definition_->children, call);
  }

 private:
  NameNode* definition_ = nullptr;  // the definition read last; none before the first
  NameNode* tail_ = nullptr;        // the last call of its list
  CallListNames names_;             // the names in that list
};

}  // namespace corvane

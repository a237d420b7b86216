#include "scan/scan_source.h"

#include "scan/comments.h"
#include "scan/punctuation.h"
#include "scan/structure.h"

namespace corvane {

void scan_source(SourceText& text, bool c_switch) {
  blank_comments_and_literals(text, c_switch);
  fold_punctuation(text);
  filter_structure(text);
}

}  // namespace corvane

#include "scan/passes.h"

namespace corvane {

void blank_comments_and_literals(SourceText& /*text*/, bool /*c_switch*/) {}
void fold_punctuation(SourceText& /*text*/) {}
void filter_structure(SourceText& /*text*/) {}

}  // namespace corvane

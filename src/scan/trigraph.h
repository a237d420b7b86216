// The nine trigraphs: `??` followed by one of = ( / ) ' < ! > - stands for # [ \ ] ^ { | } ~.
#pragma once

#include "bytes/dos_text.h"

namespace corvane {

// Reads the byte after a `??` from `in`. Returns the byte that the trigraph stands for; or 0
// when the byte read makes no trigraph, after pushing it back; or -1 at the end of input.
int map_trigraph(DosTextReader& in);

}  // namespace corvane

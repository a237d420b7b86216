/*
 * Calls memcpy directly and through copy_words; old_copy would be reached only through compat.h.
 */
#include "lib/string.h"

void old_copy(long *to, long *from) { to[0] = from[0]; }

int main(void) {
  long a[2], b[2] = {1, 2};
  memcpy(a, b, sizeof a);
  copy_words(a, b);
  return 0;
}

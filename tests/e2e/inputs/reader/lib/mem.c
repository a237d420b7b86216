#include "log.h"

void *zmalloc(unsigned long n) { return alloc_raw(n); }

static void *alloc_raw(unsigned long n) { return 0; }

#if 0
void *zmalloc(unsigned long n) { return old_alloc(n); }
#endif

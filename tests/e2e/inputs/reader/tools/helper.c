static void emit(int level, const char *msg) { }

static void *alloc_raw(unsigned long n) { return 0; }

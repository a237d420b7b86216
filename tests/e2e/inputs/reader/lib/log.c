#include "log.h"

void assert_fail(const char *e, const char *file, int line) { log_write(9, e); }

void log_write(int level, const char *msg) { emit(level, msg); }

static void emit(int level, const char *msg) {}

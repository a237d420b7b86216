#include "log.h"

void log_write(int level, const char *msg) { (void)level; (void)msg; }

int twice_fast(int x) { return x + x; }

int twice(int x) { return x * 2; }

#include "server.h"
void _serverAssert(const char *e, const char *f, int l) { abort(); }
void log_write(const char *s) { }

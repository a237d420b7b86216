/*
 * Routes LOG to log_line, and makes twice static inline so that each includer can have its own
 * copy.
 */
#ifndef UTIL_H
#define UTIL_H
#define LOG(m) log_line(m)
void log_line(const char *m);
static inline int twice(int x) { return x * 2; }
#endif

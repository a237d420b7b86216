#ifndef LOG_H
#define LOG_H
void log_write(int level, const char *msg);
#define LOG(msg) log_write(1, msg)
#define ASSERT(e) ((e) ? (void)0 : assert_fail(#e, __FILE__, __LINE__))
#define xmalloc zmalloc
static inline int clamp(int v) { return v < 0 ? 0 : v; }
#endif

#define likely(x) __builtin_expect(!!(x), 1)
#define redis_unreachable __builtin_unreachable
#define serverAssert(_e) (likely(_e)?(void)0 : (_serverAssert(#_e,__FILE__,__LINE__),redis_unreachable()))
void _serverAssert(const char *e, const char *f, int l);
static inline int log_level(void) { return 3; }
#define LOG(x) do { if (log_level() > 2) log_write(x); } while (0)

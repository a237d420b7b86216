void log_write(int level, const char *msg);
#define LOG(msg) log_write(1, msg)
int twice(int x);
int twice_fast(int x);

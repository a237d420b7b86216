#define LOG(msg) log_message(__FILE__, msg)
void log_message(const char *file, const char *msg) { fputs(msg, stderr); }
int main(void) { LOG("starting"); return 0; }

static void on_signal(int sig) { reset(sig); }
void (*get_handler(int n))(int) { log_choice(n); return on_signal; }

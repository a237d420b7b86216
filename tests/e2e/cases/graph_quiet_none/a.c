static int init(void) { setup_a(); }
int start_a(void) { init(); }

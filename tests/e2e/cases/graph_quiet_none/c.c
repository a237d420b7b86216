int start_c(void) { init(); }

int f(void) { g(); }

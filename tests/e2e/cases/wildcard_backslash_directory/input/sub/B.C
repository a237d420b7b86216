void b(void) { y(); }

int b(void) { }

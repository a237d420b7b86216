int a(void) { b(); }

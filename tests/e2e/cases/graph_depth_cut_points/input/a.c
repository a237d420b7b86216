int a(void) { b(); x(); }
int b(void) { c(); }
int c(void) { d(); }
int e(void) { c(); }

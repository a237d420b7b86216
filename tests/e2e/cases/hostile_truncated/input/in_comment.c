int a(void) { b(); }
int c(void) { d(); /* e(); }
int f(void) { g(); }
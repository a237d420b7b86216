int x1(void) { x2(); y1(); y1(); }
int x2(void) { }

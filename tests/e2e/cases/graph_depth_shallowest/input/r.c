int r(void) { a(); y(); }
int a(void) { y(); }
int y(void) { z(); }
int z(void) { w(); }

void r(void) { a(); b(); c(); d(); e(); }
void a(void) { x(); }
void b(void) { x(); }
void c(void) { x(); }
void d(void) { x(); }
void e(void) { x(); }

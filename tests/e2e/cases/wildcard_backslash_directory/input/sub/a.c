void a(void) { x(); }

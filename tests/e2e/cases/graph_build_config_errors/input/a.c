/* Makes one call, from a to b, which is not declared here. */
void a(void) { b(); }

/* Defines a die with external linkage, which b and c both call. */
void die(void) { }
void b(void) { die(); }
void c(void) { die(); b(); }

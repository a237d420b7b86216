/* Keeps its own static die, so the call in a stays within this file. */
static void die(void) { }
void a(void) { die(); }

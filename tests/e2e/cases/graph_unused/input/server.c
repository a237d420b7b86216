/*
 * Uses functions other than by a direct call: handler by its address in table, RM_Alloc and
 * RM_Free by names that REGISTER_API pastes together.
 */
#include "api.h"
struct command { const char *name; int (*proc)(void); };
static int handler(void) { return 1; }
/* The only call of this static function is its own, so nothing outside it leads here. */
static int dead(void) { return dead(); }
int lonely(void) { return 3; }
#ifdef DEBUG
static int debug_dump(void) { return 4; }
#endif
static struct command table[] = {
    { "handler", handler },
};
int api_open(void) { return 0; }
int api_close(void) { return 0; }
int RM_Alloc(int n) { return n; }
int RM_Free(int n) { return n; }
/* REGISTER_API(Alloc) passes "Alloc" and the address of RM_Alloc, a name that is not written out
   at the use. */
#define REGISTER_API(name) register_api(#name, (void *)(unsigned long)RM_ ## name)
void register_all(void) { REGISTER_API(Alloc); REGISTER_API(Free); }
int main(void) { register_all(); return 0; }

/*
 * Tests HAVE_FAST_LOG by `#ifdef`, so a value of 0 picks the macros here but the empty log_line in
 * log.h.
 */
#include "log.h"

#ifdef HAVE_FAST_LOG
#define report(text) log_line(text)
#define verbosity() 2
#else
static void report(const char *text) { puts(text); }
int quiet(void) { return verbosity(); }
#endif

int main(void) {
  log_line("start");
  report("done");
  return verbosity();
}

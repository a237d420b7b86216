/*
 * Includes harness.h before the #ifndef, so its SKIP stands and main calls report_skip, not
 * old_skip.
 */
#include "harness.h"

#ifndef SKIP
#define SKIP(why) old_skip(why)
#endif

void old_skip(const char *why) { (void)why; }

int main(void) {
  SKIP("no mount_setattr");
  return 0;
}

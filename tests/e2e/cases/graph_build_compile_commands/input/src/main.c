/*
 * Calls fast_start or slow_start, as FAST is defined or not, then handler.
 */
#include "api.h"
int main(void)
{
#ifdef FAST
  fast_start();
#else
  slow_start();
#endif
  handler();
  return 0;
}

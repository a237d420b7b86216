/*
 * Defines handler, which calls log_call only under VERBOSE; api.h does not bring trace.
 */
#include "api.h"
void handler(void)
{
#ifdef VERBOSE
  log_call("handler");
#endif
  trace("handler");
  new_handler();
}

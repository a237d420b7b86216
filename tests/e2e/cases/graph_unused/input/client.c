/*
 * Calls api_open across files and leaves api_close without a call.
 */
#include "api.h"
int use(void) { return api_open(); }

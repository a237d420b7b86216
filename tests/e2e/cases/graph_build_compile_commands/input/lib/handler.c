#include "api.h"
void handler(void) { new_handler(); }

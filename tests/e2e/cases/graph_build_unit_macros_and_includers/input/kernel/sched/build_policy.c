/* One unit of several .c files, each relying on the headers included before it. */
#include "sched.h"
#include "deadline.c"

/*
 * Reaches __kmalloc through slab.h's inline kmalloc, not through the macro in e/unxz.c.
 */
#include "slab.h"

void *direct(void)
{
	return kmalloc(8, 0);
}

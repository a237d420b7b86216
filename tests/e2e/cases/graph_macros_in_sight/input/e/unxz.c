/*
 * Replaces any earlier kmalloc macro by one that calls malloc and ignores the flags.
 */
#include <stdlib.h>

#undef kmalloc
#define kmalloc(size, flags) malloc(size)

void *unxz(void)
{
	return kmalloc(4, 0);
}

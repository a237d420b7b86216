/*
 * Calls slab.h's inline kzalloc_node; the macro of that name in a/util.h is not included.
 */
#include "slab.h"

void *make(void)
{
	return kzalloc_node(1, 2, 3);
}

#ifndef _LINUX_BITOPS_H
#define _LINUX_BITOPS_H
/* Every unit of the kernel defines __KERNEL__; the host tool's unit does not. */
#ifdef __KERNEL__
#include <asm-generic/bitops/atomic.h>
#endif

static inline void assign_bit(long nr, unsigned long *addr)
{
	set_bit(nr, addr);
}
#endif

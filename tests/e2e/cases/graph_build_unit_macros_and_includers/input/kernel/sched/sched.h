/*
 * Brings in bitops.h for its includers and defines rq_clock on top of clock_of.
 */
#include <linux/bitops.h>

static inline long rq_clock(void)
{
	return clock_of();
}

/*
 * Calls two names that preempt.h gives either as a function or as a macro.
 */
#include <linux/preempt.h>

void schedule(void)
{
	preempt_count_add(1);
	put_slow(2);
}

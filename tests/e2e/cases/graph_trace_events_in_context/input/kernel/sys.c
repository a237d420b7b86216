/*
 * Defines setpriority by macro, so the braces become the body of __do_sys_setpriority.
 */
#include <linux/syscalls.h>

SYSCALL_DEFINE2(setpriority, int, which, int, niceval)
{
	return set_one_prio(which, niceval);
}

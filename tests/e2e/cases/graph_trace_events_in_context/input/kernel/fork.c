/*
 * Calls the generated trace_sched_wakeup; without CREATE_TRACE_POINTS the events are read only
 * once here.
 */
#include <trace/events/sched.h>

void fork_task(void)
{
	trace_sched_wakeup(3, 4);
}

/*
 * Defines CREATE_TRACE_POINTS before the include, so this unit also gets the functions that
 * define_trace.h makes.
 */
#define CREATE_TRACE_POINTS
#include <trace/events/sched.h>

void schedule(void)
{
	trace_sched_switch(1, 2);
}

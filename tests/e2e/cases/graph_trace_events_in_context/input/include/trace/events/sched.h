/*
 * Describes two events and sets TRACE_SYSTEM to sched, the name by which define_trace.h finds this
 * header again.
 */
#undef TRACE_SYSTEM
#define TRACE_SYSTEM sched

#if !defined(_TRACE_SCHED_H) || defined(TRACE_HEADER_MULTI_READ)
#define _TRACE_SCHED_H

#include <linux/tracepoint.h>

TRACE_EVENT(sched_switch,
	TP_PROTO(int prev, int next),
	TP_ARGS(prev, next),
	print);

/* Expands to nothing in trace_events.h, so only sched_switch gets a trace_event_raw_event_
   function. */
DEFINE_EVENT(sched_switch, sched_wakeup,
	TP_PROTO(int prev, int next),
	TP_ARGS(prev, next));

#endif

/* Outside the guard */
#include <trace/define_trace.h>

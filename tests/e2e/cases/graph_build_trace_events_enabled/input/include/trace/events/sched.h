/*
 * Lets TRACE_HEADER_MULTI_READ past the guard, so that sched_switch expands anew at each reading.
 */
#if !defined(_TRACE_SCHED_H) || defined(TRACE_HEADER_MULTI_READ)
#define _TRACE_SCHED_H

#include <linux/tracepoint.h>

TRACE_EVENT(sched_switch,
	TP_PROTO(int prev, int next),
	TP_ARGS(prev, next),
	print);

#endif

#include <trace/define_trace.h>

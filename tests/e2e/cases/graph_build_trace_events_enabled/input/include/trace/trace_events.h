/*
 * Redefines TRACE_EVENT to make a trace_event_raw_event_ function, then reads the events again.
 */
#undef TRACE_EVENT
#define TRACE_EVENT(name, proto, args, print) \
	static void trace_event_raw_event_##name(void *data, proto) \
	{ trace_event_buffer_commit(data); }
#include <trace/events/sched.h>

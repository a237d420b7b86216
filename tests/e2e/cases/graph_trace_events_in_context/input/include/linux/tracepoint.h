/*
 * Makes a trace_<name> function, which calls trace_probe, from each TRACE_EVENT or DEFINE_EVENT
 * read with these definitions.
 */
#ifndef _LINUX_TRACEPOINT_H
#define _LINUX_TRACEPOINT_H
/* Shields the commas of a list, so that DECLARE_TRACE still receives three arguments. */
#define PARAMS(args...) args
#endif

/* Outside the guard: define_trace.h takes these back and includes the events again. */
#ifndef DECLARE_TRACE
#define DECLARE_TRACE(name, proto, args) \
	static inline void trace_##name(proto) { trace_probe(args); }
#define DEFINE_TRACE(name, proto, args) \
	int __traceiter_##name(void *data, proto) { return trace_iterate(data); }
#endif

#ifndef TRACE_EVENT
#define TRACE_EVENT(name, proto, args, print) \
	DECLARE_TRACE(name, PARAMS(proto), PARAMS(args))
/* The template is ignored: sched_wakeup gets its own trace_sched_wakeup from the proto and args
   given with it. */
#define DEFINE_EVENT(template, name, proto, args) \
	DECLARE_TRACE(name, PARAMS(proto), PARAMS(args))
#define TP_PROTO(args...) args
#define TP_ARGS(args...) args
#endif

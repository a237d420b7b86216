/*
 * Turns a TRACE_EVENT into a function trace_<name>, which calls trace_probe only with
 * TRACEPOINTS_ENABLED. The event macros stand outside the header guard, so a later inclusion can
 * define TRACE_EVENT again after an #undef.
 */
#ifndef _LINUX_TRACEPOINT_H
#define _LINUX_TRACEPOINT_H
/* Keeps a list with commas, such as `int prev, int next`, together as one argument of the next
   macro. */
#define PARAMS(args...) args
#endif

/* A unit that wants no tracepoints defines NOTRACE first; none here does. */
#ifndef DECLARE_TRACE
#if defined(CONFIG_TRACEPOINTS) && !defined(NOTRACE)
#define TRACEPOINTS_ENABLED
#endif

#ifdef TRACEPOINTS_ENABLED
#define DECLARE_TRACE(name, proto, args) \
	static inline void trace_##name(proto) { trace_probe(args); }
#define DEFINE_TRACE(name, proto, args) \
	int __traceiter_##name(void *data, proto) { return trace_iterate(data); }
#else
#define DECLARE_TRACE(name, proto, args) \
	static inline void trace_##name(proto) { }
/* Expands to nothing, so without tracepoints the second reading of an event makes no function. */
#define DEFINE_TRACE(name, proto, args)
#endif
#endif

#ifndef TRACE_EVENT
#define TRACE_EVENT(name, proto, args, print) \
	DECLARE_TRACE(name, PARAMS(proto), PARAMS(args))
#define TP_PROTO(args...) args
#define TP_ARGS(args...) args
#endif

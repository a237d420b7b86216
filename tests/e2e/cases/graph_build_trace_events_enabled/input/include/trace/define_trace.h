/*
 * Reads the events again with TRACE_EVENT making __traceiter_ functions, and once more through
 * trace_events.h if tracepoints are enabled. CREATE_TRACE_POINTS is undefined first, so the nested
 * inclusion of this header does nothing.
 */
#ifdef CREATE_TRACE_POINTS
#undef CREATE_TRACE_POINTS

#undef TRACE_EVENT
#define TRACE_EVENT(name, proto, args, print) \
	DEFINE_TRACE(name, PARAMS(proto), PARAMS(args))

#define TRACE_HEADER_MULTI_READ
#include <trace/events/sched.h>

#ifdef TRACEPOINTS_ENABLED
#include <trace/trace_events.h>
#endif

#undef TRACE_EVENT
#undef TRACE_HEADER_MULTI_READ
#define CREATE_TRACE_POINTS
#endif

/* Read where a unit defines CREATE_TRACE_POINTS: the events header again, twice. */
#ifdef CREATE_TRACE_POINTS
#undef CREATE_TRACE_POINTS
#include <linux/stringify.h>

#undef TRACE_EVENT
/* In this reading an event yields __traceiter_<name>; the trace_<name> function came from the
   first one. */
#define TRACE_EVENT(name, proto, args, print) \
	DEFINE_TRACE(name, PARAMS(proto), PARAMS(args))
#undef DEFINE_EVENT
#define DEFINE_EVENT(template, name, proto, args) \
	DEFINE_TRACE(name, PARAMS(proto), PARAMS(args))

#ifndef TRACE_INCLUDE_FILE
/* Without a file name of its own, a header is found by its system: sched leads to
   trace/events/sched.h. The UNDEF_ marker records that the default was set here and must be taken
   back below. */
# define TRACE_INCLUDE_FILE TRACE_SYSTEM
# define UNDEF_TRACE_INCLUDE_FILE
#endif
#ifndef TRACE_INCLUDE_PATH
/* The parameter is replaced within the path too, so sched gives <trace/events/sched.h>. */
# define __TRACE_INCLUDE(system) <trace/events/system.h>
# define UNDEF_TRACE_INCLUDE_PATH
#else
/* The path `.` and the file xfs_trace give "./xfs_trace.h". */
# define __TRACE_INCLUDE(system) __stringify(TRACE_INCLUDE_PATH/system.h)
#endif
/* The argument is expanded before it enters the path: TRACE_INCLUDE_FILE becomes TRACE_SYSTEM and
   then sched. */
# define TRACE_INCLUDE(system) __TRACE_INCLUDE(system)

#define TRACE_HEADER_MULTI_READ
#include TRACE_INCLUDE(TRACE_INCLUDE_FILE)
#include <trace/trace_events.h>

#undef TRACE_EVENT
#undef DEFINE_EVENT
#undef TRACE_HEADER_MULTI_READ
#ifdef UNDEF_TRACE_INCLUDE_FILE
# undef TRACE_INCLUDE_FILE
# undef UNDEF_TRACE_INCLUDE_FILE
#endif
#ifdef UNDEF_TRACE_INCLUDE_PATH
# undef TRACE_INCLUDE_PATH
# undef UNDEF_TRACE_INCLUDE_PATH
#endif
#define CREATE_TRACE_POINTS
#endif

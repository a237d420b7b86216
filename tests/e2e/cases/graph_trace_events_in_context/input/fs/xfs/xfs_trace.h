/*
 * Describes the event xfs_iget and tells define_trace.h where to find this same header for its
 * further readings.
 */
#undef TRACE_SYSTEM
#define TRACE_SYSTEM xfs

#if !defined(_TRACE_XFS_H) || defined(TRACE_HEADER_MULTI_READ)
#define _TRACE_XFS_H

#include <linux/tracepoint.h>

TRACE_EVENT(xfs_iget,
	TP_PROTO(int ino),
	TP_ARGS(ino),
	print);

#endif

#undef TRACE_INCLUDE_PATH
/* With the file name below, this makes define_trace.h include "./xfs_trace.h" rather than a file
   under trace/events. */
#define TRACE_INCLUDE_PATH .
#define TRACE_INCLUDE_FILE xfs_trace
#include <trace/define_trace.h>

/*
 * Calls trace_xfs_iget, a function that TRACE_EVENT in xfs_trace.h generates.
 */
#include "xfs_trace.h"

int xfs_iget(int ino)
{
	trace_xfs_iget(ino);
	return 0;
}

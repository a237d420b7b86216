#define CREATE_TRACE_POINTS
#include "xfs_trace.h"

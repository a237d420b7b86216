/* Passes on the file that uses the macro, since __FILE__ expands there. */
#define trace(msg) trace_write(__FILE__, msg)

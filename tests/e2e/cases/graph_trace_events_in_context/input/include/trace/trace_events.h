/* One more reading of the events: a function that records each. */
#undef TRACE_EVENT
#define TRACE_EVENT(name, proto, args, print) \
	static void trace_event_raw_event_##name(void *data, proto) \
	{ trace_event_buffer_commit(data); }
#undef DEFINE_EVENT
#define DEFINE_EVENT(template, name, proto, args)
#include TRACE_INCLUDE(TRACE_INCLUDE_FILE)

#ifndef __LINUX_PREEMPT_H
#define __LINUX_PREEMPT_H
/* The configuration leaves out the function: the macro is what a call finds. */
#if defined(CONFIG_DEBUG_PREEMPT) || defined(CONFIG_TRACE_PREEMPT_TOGGLE)
extern void preempt_count_add(int val);
#else
#define preempt_count_add(val) __preempt_count_add(val)
#endif
/* Nothing decides HAVE_FAST_PUT: the function stays the better guess. */
#ifdef HAVE_FAST_PUT
extern void put_slow(int val);
#else
#define put_slow(val) put_fast(val)
#endif
#endif

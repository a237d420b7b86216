/*
 * Expands SYSCALL_DEFINE2 into a __se_sys function that takes longs, casts them back and calls a
 * static __do_sys function, whose body is the braces that follow the macro.
 */
#ifndef _LINUX_SYSCALLS_H
#define _LINUX_SYSCALLS_H

#include <trace/syscall.h>

#define __MAP0(m,...)
#define __MAP1(m,t,a,...) m(t,a)
/* Takes one pair of type and name and leaves the rest to __MAP1: `int, which, int, niceval` under
   __SC_DECL gives `int which, int niceval`. */
#define __MAP2(m,t,a,...) m(t,a), __MAP1(m,__VA_ARGS__)
#define __MAP(n,...) __MAP##n(__VA_ARGS__)

#define __SC_DECL(t, a)	t a
#define __SC_LONG(t, a) long a
#define __SC_CAST(t, a)	(t) a

#define SYSCALL_DEFINE2(name, ...) SYSCALL_DEFINEx(2, _##name, __VA_ARGS__)
#define SYSCALL_DEFINEx(x, sname, ...) __SYSCALL_DEFINEx(x, sname, __VA_ARGS__)
#define __SYSCALL_DEFINEx(x, name, ...)					\
	static inline long __do_sys##name(__MAP(x,__SC_DECL,__VA_ARGS__));	\
	long __se_sys##name(__MAP(x,__SC_LONG,__VA_ARGS__))		\
	{								\
		return __do_sys##name(__MAP(x,__SC_CAST,__VA_ARGS__));	\
	}								\
	static inline long __do_sys##name(__MAP(x,__SC_DECL,__VA_ARGS__))

#endif

#ifndef _LINUX_POLL_H
#define _LINUX_POLL_H

/* A helper of this header only: it is taken back below. */
#define __MAP(v, from, to) (from < to ? (v & from) : (v & to))

static inline int mangle_poll(int val)
{
	return __MAP(val, 1, 2);
}

#undef __MAP

#endif

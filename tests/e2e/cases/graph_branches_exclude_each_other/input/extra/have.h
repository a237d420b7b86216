/* Defines HAVE_FAST_LOG as 1, which satisfies both an `#if` and an `#ifdef`. */
#define HAVE_FAST_LOG 1

/*
 * Declares memcpy before fortify.h can make it a macro, which would otherwise rewrite the
 * declaration. The `#if 0` keeps compat.h out, leaving copy_words to gcc.h.
 */
#ifndef STRING_H
#define STRING_H
void *memcpy(void *to, const void *from, unsigned long size);
#if !defined(NO_CHECKS) && defined(__GNUC__) && defined(CONFIG_FORTIFY_SOURCE)
#include "fortify.h"
#endif
#if 0
#include "compat.h"
#endif
#ifdef __GNUC__
#include "gcc.h"
#endif
#endif

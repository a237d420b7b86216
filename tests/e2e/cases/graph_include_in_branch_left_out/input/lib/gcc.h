/* Copies two longs by memcpy, which expands further where fortify.h made it a macro. */
#define copy_words(to, from) memcpy(to, from, 2 * sizeof(long))

/* Maps copy_words to old_copy; string.h includes it only under `#if 0`. */
#define copy_words(to, from) old_copy(to, from)

/* Redirects the memcpy calls that follow to checked_memcpy, with the same arguments. */
void checked_memcpy(void *to, const void *from, unsigned long size);
#define memcpy(to, from, size) checked_memcpy(to, from, size)

/*
 * Defines _printk only under CONFIG_PRINTK, where the header has no stub to clash with it.
 */
#include <linux/printk.h>
#ifdef CONFIG_PRINTK
int vprintk(const char *fmt) { return 1; }
int _printk(const char *fmt, ...) { return vprintk(fmt); }
#endif

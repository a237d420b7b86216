/*
 * Calls printk, a macro, so the function reached is _printk.
 */
#include <linux/printk.h>
void probe(void) { printk("hello %d\n", 1); }

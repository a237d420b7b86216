/*
 * Declares _printk under CONFIG_PRINTK and otherwise defines a stub that returns 0; printk expands
 * to a call of either.
 */
#ifndef PRINTK_H
#define PRINTK_H
#ifdef CONFIG_PRINTK
int _printk(const char *fmt, ...);
#else
static inline int _printk(const char *fmt, ...) { return 0; }
#endif
#define printk(fmt, ...) _printk(fmt, ##__VA_ARGS__)
#endif

/* Sends printf to printk; `##` drops the comma when only a format is given. */
#define printf(fmt, ...) printk(fmt, ##__VA_ARGS__)

/* Forwards set_bit to arch_set_bit; bitops.h includes it only under __KERNEL__. */
static inline void set_bit(long nr, unsigned long *addr)
{
	arch_set_bit(nr, addr);
}

/* Includes nothing itself: build_policy.c includes sched.h first, which brings rq_clock and
   assign_bit. */
void replenish(unsigned long *mask)
{
	rq_clock();
	assign_bit(1, mask);
}

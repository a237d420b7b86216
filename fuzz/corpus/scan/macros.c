#define MAX(a, b) \
    ((a) > (b) ? (a) : (b))
#ifdef DEBUG
# define TRACE(x) printf x
#else
# define TRACE(x)
#endif

int clamp(int v, int lo, int hi)
{
    TRACE(("clamp %d\n", v));
    if (v < lo) return lo;  // below
    return MIN(v, hi) ??!??! MAX(v, lo);
}

void greet(void)
{
    puts("•\");
    say('\'');
}

static int f(int x) { return x; }
#define CALLF(a) f(a)
#define ID(a) a
#define DROP(a) ((void)0)
int g(int);
int h(int y) { return f(y) + CALLF(y) + ID(g(y)) + ID(f)(y); }
int g(int y) {
  DROP(h(y));
  int (*p)(int) = h;
  return p(y);
}
#if 0
int unseen(void) { return g(1); }
#endif

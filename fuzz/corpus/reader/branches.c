#define F(x) g(x) + F(x)
#define CAT(a,b) a##b
#if defined(X) && !defined(Y)
int f(int a) {
#else
int f(void) {
#endif
  return CAT(F,)(1) + (p->q)(2);
}

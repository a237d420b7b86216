static int f(int x) { return x + 1; }
int k(int x) { return f(x); }

int step(int n)
{
    g(n);  // h(n);
    return k(n); /* m(); // n(); */
}

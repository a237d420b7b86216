void f(void)
{
    f();
}

int main(void)
{
#ifdef FAST
    fast();
#else
    slow();
#endif
    return 0;
}

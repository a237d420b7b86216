/* Defines extra, which makes no call and returns 0. */
int extra(void)
{
    return 0;
}

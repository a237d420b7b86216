void second(void)
{
    third();
    puts("done");
}

void third(void)
{
}

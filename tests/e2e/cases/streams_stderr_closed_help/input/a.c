int main(void)
{
    first();
    return 0;
}

void first(void)
{
    second();
}

int main(void)
{
    setup();
    run(argv[
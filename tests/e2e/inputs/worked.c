int main(void)
{
    init();
    run();
    printf("x");
    init();
}

void init(void) { }

void run(void)
{
    step();
    run();
}

void step(void) { init(); }

void report(void) { printf("r"); }

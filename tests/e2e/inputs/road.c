int main(void) { puts("hi"); show(); }
static void show(void) { }

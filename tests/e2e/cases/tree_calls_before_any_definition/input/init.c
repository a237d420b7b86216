int table[] = { MAKE(1), MAKE(2) };
int main(void) { go(); }

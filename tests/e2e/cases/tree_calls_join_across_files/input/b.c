struct pair p = { MAKE(1, 2) };
int h(void) { k(); g(); }

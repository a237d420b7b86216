int y1(void) { x2(); }

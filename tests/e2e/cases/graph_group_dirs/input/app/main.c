int main(void) { x1(); y1(); exit(); }

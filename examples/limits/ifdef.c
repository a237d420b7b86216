#ifdef WIDE
int put(long c) {
#else
int put(int c) {
#endif
    return emit(c);
}
int main(void) { put('x'); return 0; }

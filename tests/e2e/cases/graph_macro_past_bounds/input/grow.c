/* TIMES makes 100,000 copies of its argument: past the bound of tokens made. */
#define TEN(x) x x x x x x x x x x
#define TIMES(x) TEN(TEN(TEN(TEN(TEN(x)))))
#define ONCE(x) x
void spin(void) {
  TIMES(step());
}
void later(void) {
  /* Given up after the first: read as written here too. */
  TIMES(again());
  ONCE(done());
}

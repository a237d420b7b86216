/* Declares handler, which lib/handler.c and src/legacy.c both define. */
void handler(void);

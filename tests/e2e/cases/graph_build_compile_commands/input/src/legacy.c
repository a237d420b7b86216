/* Defines a second handler, beside that of lib/handler.c, which calls legacy_handler. */
void handler(void) { legacy_handler(); }

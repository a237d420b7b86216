/*
 * Gives log_line as a function or as an empty macro; an undefined HAVE_FAST_LOG counts as 0.
 */
#ifndef LOG_H
#define LOG_H
void write_out(const char *line);
#if HAVE_FAST_LOG
static void log_line(const char *line) { write_out(line); }
#else
#define log_line(line) do {} while (0)
#endif
#endif

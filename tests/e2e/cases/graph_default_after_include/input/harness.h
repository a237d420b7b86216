/*
 * Defines SKIP as a call of report_skip, ahead of any fallback in the including file.
 */
#ifndef HARNESS_H
#define HARNESS_H
void report_skip(const char *why);
#define SKIP(why) report_skip(why)
#endif

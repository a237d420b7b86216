/*
 * Writes the message by puts, which adds the line end; LOG in util.h leads here.
 */
#include <stdio.h>
#include "util.h"

void log_line(const char *m)
{
    puts(m);
}

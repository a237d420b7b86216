/* calc: reads arithmetic expressions, one a line, and prints their values. */
#include <stdio.h>
#include <stdlib.h>
#include "calc.h"

static int read_line(char *buf, int size)
{
    if (fgets(buf, size, stdin) == NULL)
        return 0;
    return 1;
}

int main(int argc, char **argv)
{
    char line[256];
    long value;

    while (read_line(line, sizeof line)) {
        if (evaluate(line, &value) != 0)
            report_error(line);
        else
            printf("%ld\n", value);   /* the result, or "error" */
    }
    exit(EXIT_SUCCESS);
}

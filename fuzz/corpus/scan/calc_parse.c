/* A recursive-descent parser: expr = term { (+|-) term }, term = factor { (*|/) factor },
   factor = number | '(' expr ')'. */
#include <ctype.h>
#include <stdlib.h>
#include "calc.h"

static void skip_blanks(s)
const char **s;
{
    while (isspace((unsigned char)**s))
        ++*s;
}

static long parse_factor(const char **s)
{
    long value;

    skip_blanks(s);
    if (**s == '(') {
        ++*s;
        value = parse_expr(s);      /* parse_expr calls back into us */
        skip_blanks(s);
        if (**s == ')')
            ++*s;
        return value;
    }
    return strtol(*s, (char **)s, 10);
}

static long parse_term(const char **s)
{
    long value = parse_factor(s);

    for (;;) {
        skip_blanks(s);
        if (**s == '*') { ++*s; value *= parse_factor(s); }
        else if (**s == '/') { ++*s; value /= parse_factor(s); }
        else return value;
    }
}

long parse_expr(const char **s)
{
    long value = parse_term(s);

    for (;;) {
        skip_blanks(s);
        switch (**s) {
        case '+': ++*s; value += parse_term(s); break;
        case '-': ++*s; value -= parse_term(s); break;
        default: return value;
        }
    }
}

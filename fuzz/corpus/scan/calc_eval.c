/* Evaluation, error reports and a debugging aid. */
#include <stdio.h>
#include "calc.h"

int evaluate(const char *text, long *value)
{
    const char *s = text;

    *value = parse_expr(&s);
    while (*s == ' ' || *s == '\n')
        s++;
    return *s != '\0';
}

void report_error(const char *text)
{
    fprintf(stderr, "error: %s", text);
}

/* Only called by itself: reach it with -f dump_tree. */
void dump_tree(const struct node *n, int depth)
{
    if (n == NULL)
        return;
    printf("%*s%c %ld\n", depth * 2, "", n->op, n->value);
    dump_tree(n->left, depth + 1);
    dump_tree(n->right, depth + 1);
}

#ifndef CALC_H
#define CALC_H

struct node {
    char op;
    long value;
    struct node *left, *right;
};

int evaluate(const char *text, long *value);
long parse_expr(const char **s);
void report_error(const char *text);
void dump_tree(const struct node *n, int depth);

#endif

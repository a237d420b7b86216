#include "calc.h"

typedef int (*binop)(int, int);

struct entry {
    const char *name;
    binop fn;
} table[] = {
    { "add", add },
    { "sub", sub },
    { 0, 0 }
};

static int add(int a, int b) { return a + b; }
static int sub(int a, int b) { return a - b; }

binop (*lookup(const char *name))(int, int)
{
    struct entry *e;
    for (e = table; e->name; e++)
        if (strcmp(e->name, name) == 0)
            return e->fn;
    return 0;
}

int apply(const char *op, int x, int y)
{
    binop f = find(op);
    if (!f)
        die("unknown operator");
    return (*f)(x, y) + table[0].fn(x, y) + sizeof(struct entry);
}

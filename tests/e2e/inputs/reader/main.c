#include "lib/log.h"

struct ops { int (*run)(int); };

static int handler(int x) { return clamp(x); }

static struct ops table = { handler };

int (start)(int argc, char **argv)
{
    LOG("start");
    ASSERT(argc > 0);
    char *p = xmalloc(10);
    table.run(argc);
#ifdef FAST
    if (argc) {
#else
    if (argc > 1) {
#endif
        old_path(argc);
    }
    return 0;
}

int main(argc, argv)
    int argc;
    char **argv;
{
    return start(argc, argv);
}

/*
 * Runs step(1), which logs and returns twice(1), so the exit status is 2.
 */
#include "util.h"

static int step(int x)
{
    LOG("step");
    return twice(x);
}

int main(void)
{
    return step(1);
}

#include "server.h"
int main(int argc, char **argv) {
    serverAssert(argc > 0);
    LOG("hi");
    if (__builtin_expect(argc > 3, 0)) return 1;
    return helper(argc);
}

#include "log.h"

#define twice(x) twice_fast(x)

void load(void);

int main(void) {
    load();
    LOG("main");
    log_write(2, "direct");
    return twice(3);
}

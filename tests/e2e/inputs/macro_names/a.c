#include "log.h"

static void open_file(void) { LOG("open"); }

void load(void) {
    open_file();
    LOG("load");
    LOG("again");
    twice(1);
}

int size(void) { return twice(2); }

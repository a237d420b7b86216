#include "server.h"

void getCommand(struct client *c);
void setCommand(struct client *c);

static void pingCommand(struct client *c) { (void)c; }
static void unusedCommand(struct client *c) { (void)c; }

struct command {
    const char *name;
    handler *proc;
};

#define MAKE_CMD(name, proc) {name, proc}

struct command table[] = {
#include "commands.def"
    {0, 0}
};

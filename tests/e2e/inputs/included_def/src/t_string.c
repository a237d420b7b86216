#include "server.h"

static void reply(struct client *c) { (void)c; }

void getCommand(struct client *c) { reply(c); }
void setCommand(struct client *c) { reply(c); }
void dropCommand(struct client *c) { reply(c); }

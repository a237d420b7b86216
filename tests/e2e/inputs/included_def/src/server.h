struct client;
typedef void handler(struct client *c);

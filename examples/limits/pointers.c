struct ops { int (*open)(const char *); };
void run(struct ops *ops, void (*handler)(int))
{
    ops->open("a");
    handler(1);
    (*handler)(2);
}

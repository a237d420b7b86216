/* The option wins over an input's own definition of the macro. */
#define SYSCALL_DEFINE1(name, ...) long __do_sys_##name(__VA_ARGS__)
long ksys_read(unsigned int fd, char *buf, unsigned long count);

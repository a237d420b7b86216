#include "syscalls.h"

SYSCALL_DEFINE3(read, unsigned int, fd, char __user *, buf, size_t, count)
{
	return ksys_read(fd, buf, count);
}

SYSCALL_DEFINE1(close, unsigned int, fd)
{
	return close_fd(fd);
}

static DEFINE_HOOK(on_exit)
{
	sys_close(2);
}

long ksys_read(unsigned int fd, char *buf, unsigned long count)
{
	return vfs_read(fd, buf, count);
}

static int close_fd(unsigned int fd)
{
	return 0;
}

int entry(void)
{
	return sys_read(0, 0, 0) + sys_close(1);
}

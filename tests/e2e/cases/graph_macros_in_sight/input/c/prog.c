/*
 * Prints by the C library's printf, as the macro in d/drv.h is not included.
 */
#include <stdio.h>

int main(void)
{
	printf("hello\n");
	return 0;
}

/* Declares two functions that server.c defines; client.c calls only api_open. */
int api_open(void);
int api_close(void);

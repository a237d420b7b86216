int api_open(void);
int api_close(void);
int RM_Alloc(int n);
int RM_Free(int n);

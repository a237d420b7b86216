/* Holds one variable and no function, so it has no calls. */
int x;

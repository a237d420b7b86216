/* Calls die and then c from e, neither of them declared here. */
void e(void) { die(); c(); }

int s(void) { t("x); }
int u(void) { v(); }
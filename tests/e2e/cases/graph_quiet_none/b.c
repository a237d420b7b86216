int start_b(void)
{
  init();
}
static int init(void) { setup_b(); }

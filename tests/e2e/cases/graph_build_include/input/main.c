/* Uses open_file without an include, so the macro must come from outside the file. */
int main(void)
{
  trace("start");
  return open_file("x");
}

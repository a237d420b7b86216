/* Makes each call depend on CONFIG_ macros; only CONFIG_LEVEL is tested by value, and counts as 0
   when undefined. */
void start(void)
{
#ifdef CONFIG_FAST
  fast_path();
#else
  slow_path();
#endif
#ifdef CONFIG_EXT_FS_MODULE
  load_module("ext");
#endif
#if defined(CONFIG_EXT_FS) || defined(CONFIG_SLOW)
  /* CONFIG_EXT_FS_MODULE alone does not lead here, since defined() tests the exact name. */
  built_in();
#endif
#if CONFIG_LEVEL > 2
  deep();
#endif
#ifdef CONFIG_NOT_IN_THE_CONFIG
  absent();
#endif
}

/* Layers kzalloc_node on kmalloc and that on __kmalloc; n is ignored on the way. */
void *__kmalloc(int s, int f);

static inline void *kmalloc(int s, int f)
{
	return __kmalloc(s, f);
}

static inline void *kzalloc_node(int s, int f, int n)
{
	return kmalloc(s, f);
}

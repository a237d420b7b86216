/* Drops the argument n, so kzalloc_node(1, 2, 3) would become kmalloc(1, 2). */
#define kzalloc_node(s, f, n) kmalloc(s, f)

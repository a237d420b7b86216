#define F(x) x)x
F(}
l(){)

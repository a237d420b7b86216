/*
 * wc.c -- count lines, words and characters { the old way }
 */
#include <stdio.h>
#include <ctype.h>

#define IN  1   /* inside a word */
#define OUT 0

static long nl, nw, nc;
char *progname = "wc";
int count();
static void report(/* name */);

main(argc, argv)
int argc;
char *argv[];
{
    FILE *fp;
    int i;

    if (argc == 1)
        count(stdin);
    for (i = 1; i < argc; i++) {
        if ((fp = fopen(argv[i], "r")) == NULL) {
            fprintf(stderr, "%s: can't open %s\n", progname, argv[i]);
            continue;
        }
        count(fp);
        fclose(fp);
    }
    report("total");
    return 0;
}

int count(fp)
FILE *fp;
{
    register int c, state = OUT;

    while ((c = getc(fp)) != EOF) {
        ++nc;
        if (c == '\n')
            ++nl;
        if (c == ' ' || c == '\n' || c == '\t' || c == '}')
            state = OUT;
        else if (state == OUT) {
            state = IN;
            ++nw;
        }
    }
    return (int) nc;
}

static void report(name)
char *name;
{
    printf("%7ld %7ld %7ld %s\n", nl, nw, nc, name);  /* report(); */
}

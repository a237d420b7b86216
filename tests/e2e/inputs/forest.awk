# Writes a forest big enough for every threaded step of corvane: `files` sources named
# partNNN.c, each of `pairs` roots r<i> that call a helper h<i>, one of seven shared leaves
# s<k> and puts; each helper calls `calls` distinct library functions of long names. With
# the defaults: 1,106 roots, 141,568 call nodes and an intermediate file of some 7.5 MB.
# Run as: awk -v files=158 -v pairs=7 -v calls=128 -f forest.awk
BEGIN {
  if (files == "") files = 158;
  if (pairs == "") pairs = 7;
  if (calls == "") calls = 128;
  long = "an_external_library_function_with_a_long_name_";
  for (f = 0; f < files; f++) {
    file = sprintf("part%03d.c", f);
    if (f == 0) {
      for (k = 0; k < 7; k++) printf "void s%d(void) { }\n", k > file;
    }
    for (p = 0; p < pairs; p++) {
      i = f * pairs + p;
      printf "int r%d(void) { h%d(); s%d(); puts(\"x\"); return 0; }\n", i, i, i % 7 > file;
      printf "static void h%d(void)\n{\n", i > file;
      for (c = 0; c < calls; c++) printf "    %s%03d();\n", long, (c + i) % calls > file;
      printf "}\n" > file;
    }
    close(file);
  }
}

#include "corvane_graph/cli/usage.h"

#include "version/version.h"

namespace corvane {

std::string_view graph_help_text() {
  return "Usage: corvane-graph [OPTION]... [FILE|DIRECTORY]...\n"
         "Print the call graph of C sources as a once-only call tree (tree), JSON (json),\n"
         "JSON Lines (jsonl), Graphviz DOT (dot) or an HTML page to browse (html).\n"
         "Directories are searched for *.c and *.h files below them; '-' is standard input.\n"
         "\n"
         "Input:\n"
         "      --files-from=LIST  read input paths from LIST, one a line ('-': standard input)\n"
         "      --files0-from=LIST  the same, each path ended by a NUL byte (find -print0)\n"
         "  -c, --no-line-comments  do not take '//' as the start of a comment\n"
         "      --encoding=ENC     names in JSON: 'bytes' (default) or 'shift_jis'\n"
         "      --jobs=N           read and scan N files at once (default: CORVANE_THREADS,\n"
         "                         else the number of processors)\n"
         "\n"
         "Output:\n"
         "      --format=FORMAT    tree (default), json, jsonl, dot or html\n"
         "  -o, --output=FILE      write to FILE; its extension (.json .jsonl .dot .gv .html\n"
         "                         .txt) chooses the format unless --format is given\n"
         "  -f, --function=NAME    start at the function NAME (FILE:NAME picks one definition)\n"
         "      --callers=NAME     show who calls NAME instead of what it calls\n"
         "  -d, --depth=N          go at most N calls deep; cut nodes are marked\n"
         "      --ignore=NAME      leave out the calls of NAME, or of the names a shell\n"
         "                         pattern matches ('spin_*'); may be repeated\n"
         "      --ignore-from=FILE  the same for each line of FILE ('#' starts a comment)\n"
         "      --defined-only     leave out the calls of names no input defines\n"
         "      --max-children=N   draw at most N calls below a node, the most-called first,\n"
         "                         and count the rest in one (tree, dot)\n"
         "  -j, --jis              draw the tree with Shift_JIS box characters\n"
         "      --locations        the tree: <FILE:LINE> after each defined name; JSON: the\n"
         "                         end line of each function, the column of each call\n"
         "      --clusters         group the functions of each file (dot)\n"
         "      --group=BY         an overview of the files (file) or directories (dir;\n"
         "                         dir:N: their first N names) and the calls between them\n"
         "                         (dot, html)\n"
         "      --progress         show the files as they are read\n"
         "      --title=TEXT       the page's title (default: the inputs' directory)\n"
         "      --link=TEMPLATE    the page links each file and line to TEMPLATE, a URL with\n"
         "                         {path}, {abspath} and {line} (http, https, file, vscode...)\n"
         "      --embed-sources    the page holds the sources, compressed, and shows them\n"
         "      --warn=WHAT        names defined more than once: 'summary' (default: how\n"
         "                         many), 'duplicates' (each with its places) or 'none'\n"
         "      --lsp              serve the Language Server Protocol on standard input and\n"
         "                         output (no other option or input)\n"
         "  -h, --help             display this help and exit\n"
         "  -V, --version          output version information and exit\n"
         "\n"
         "Tree marks: NAME(*) is not defined in the input; [see N] was expanded at output\n"
         "line N; [...] was cut by --depth; (recursion) closes a cycle.\n"
         "\n"
         "Exit status: 0 if all went well, 1 if some input was skipped or some output\n"
         "lost, 2 if the command line was wrong.\n";
}

std::string_view graph_version_text() {
  return kGraphVersionText;
}

}  // namespace corvane

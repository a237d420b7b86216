# Assembles the call graph page from web/page.html, page.css and the script's modules and
# writes it as a C++ source holding the page's text cut at its slots: the title, the graph's
# data and the embedded sources.
#
#   cmake -DWEB_DIR=<dir of page.*> -DOUTPUT=<file.cc> -P assemble.cmake
#
# The style and the script go into the page inline; the page's Content-Security-Policy allows
# exactly these two by their SHA-256 hashes, so nothing else can run or be loaded.
#
# The script is written as ES modules (node's unit tests import them one by one); the page
# holds them joined into one classic script, in the order below (each after those it
# imports), their import lines dropped and their exports made plain declarations, all in
# one function's scope. So every module's top-level names must differ, which is checked.
set(page_modules
    text.js
    decode.js
    search.js
    grouping.js
    macros.js
    graph.js
    address.js
    elements.js
    sources.js
    tree.js
    nav_lists.js
    search_box.js
    overview_view.js
    macro_view.js
    page.js)

# Returns in `out` the base64 form of the bytes written in `hex`.
function(hex_to_base64 hex out)
  set(alphabet "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")
  string(LENGTH "${hex}" length)
  set(result "")
  set(i 0)
  while(i LESS length)
    string(SUBSTRING "${hex}" ${i} 6 group)
    string(LENGTH "${group}" group_length)
    set(padded "${group}000000")
    string(SUBSTRING "${padded}" 0 6 padded)
    math(EXPR value "0x${padded}")
    math(EXPR sextets "${group_length} * 4 / 6 + 1")
    foreach(shift 18 12 6 0)
      if(sextets GREATER 0)
        math(EXPR index "(${value} >> ${shift}) & 63")
        string(SUBSTRING "${alphabet}" ${index} 1 digit)
        string(APPEND result "${digit}")
        math(EXPR sextets "${sextets} - 1")
      else()
        string(APPEND result "=")
      endif()
    endforeach()
    math(EXPR i "${i} + 6")
  endwhile()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# Returns in `out` the CSP source expression that allows exactly `text`.
function(csp_hash text out)
  string(SHA256 digest "${text}")
  hex_to_base64("${digest}" encoded)
  set(${out} "sha256-${encoded}" PARENT_SCOPE)
endfunction()

# Returns in `out` a C++ string literal, one line per 32 bytes, holding the bytes of `text`.
function(cxx_literal text out)
  string(HEX "${text}" hex)
  string(LENGTH "${hex}" length)
  set(result "")
  set(i 0)
  while(i LESS length)
    string(SUBSTRING "${hex}" ${i} 64 chunk)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" chunk "${chunk}")
    string(APPEND result "    \"${chunk}\"\n")
    math(EXPR i "${i} + 64")
  endwhile()
  if(result STREQUAL "")
    set(result "    \"\"\n")
  endif()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

file(READ "${WEB_DIR}/page.html" html)
file(READ "${WEB_DIR}/page.css" css)
set(js "// The call graph page's script, joined from the modules of web/ by web/assemble.cmake.
'use strict';

(() => {
")
set(top_names "")
foreach(module IN LISTS page_modules)
  file(READ "${WEB_DIR}/${module}" text)
  string(REPLACE "\r\n" "\n" text "${text}")
  # Imports, whole statements of one line or more; then exports made declarations.
  string(REGEX REPLACE "\nimport [^;]*;" "" text "\n${text}")
  string(REGEX REPLACE "\nexport " "\n" text "${text}")
  if(text MATCHES "\n(import|export)[ {]")
    message(FATAL_ERROR "web/${module}: an import or export the join does not read")
  endif()
  string(REGEX MATCHALL "\n(const|let|function|async function|class) [A-Za-z_$][A-Za-z0-9_$]*"
         declared "${text}")
  foreach(declaration IN LISTS declared)
    string(REGEX REPLACE ".* " "" name "${declaration}")
    list(FIND top_names "${name}" seen)
    if(NOT seen EQUAL -1)
      message(FATAL_ERROR "web/${module}: ${name} is declared by another module too")
    endif()
    list(APPEND top_names "${name}")
  endforeach()
  string(REGEX REPLACE "^\n+" "" text "${text}")
  string(APPEND js "\n${text}")
endforeach()
string(APPEND js "})();\n")
# The HTML parser reads CR LF as LF; the hashes must be of the text it hands the browser.
foreach(part html css js)
  string(REPLACE "\r\n" "\n" ${part} "${${part}}")
endforeach()

# The style and the script stand inline, so they must not end their own element.
string(TOLOWER "${css}" css_lower)
string(TOLOWER "${js}" js_lower)
if(css_lower MATCHES "</style" OR js_lower MATCHES "</script" OR js_lower MATCHES "<!--")
  message(FATAL_ERROR "page.css or the script holds text that would end its element")
endif()
foreach(placeholder @PAGE_CSS@ @PAGE_JS@ @PAGE_CSS_HASH@ @PAGE_JS_HASH@ @GRAPH_DATA@ @SOURCE_DATA@)
  string(FIND "${html}" "${placeholder}" first)
  string(FIND "${html}" "${placeholder}" last REVERSE)
  if(first EQUAL -1 OR NOT first EQUAL last)
    message(FATAL_ERROR "page.html must hold ${placeholder} exactly once")
  endif()
endforeach()
set(slots TITLE GRAPH_DATA SOURCE_DATA)
foreach(slot IN LISTS slots)
  if(css MATCHES "@${slot}@" OR js MATCHES "@${slot}@")
    message(FATAL_ERROR "page.css or the script holds the placeholder @${slot}@")
  endif()
endforeach()

csp_hash("${css}" css_hash)
csp_hash("${js}" js_hash)
string(REPLACE "@PAGE_CSS_HASH@" "${css_hash}" html "${html}")
string(REPLACE "@PAGE_JS_HASH@" "${js_hash}" html "${html}")
# The style and the script go in before the page is cut at its slots; neither holds a slot's
# placeholder (checked above), so nothing in them is taken for one.
string(REPLACE "@PAGE_CSS@" "${css}" html "${html}")
string(REPLACE "@PAGE_JS@" "${js}" html "${html}")

# The page cut at each slot, in order: the text before the slot, then the slot.
set(pieces "")
set(rest "${html}")
set(done FALSE)
while(NOT done)
  set(best -1)
  set(best_slot "")
  foreach(slot IN LISTS slots)
    string(FIND "${rest}" "@${slot}@" at)
    if(NOT at EQUAL -1 AND (best EQUAL -1 OR at LESS best))
      set(best ${at})
      set(best_slot ${slot})
    endif()
  endforeach()
  if(best EQUAL -1)
    cxx_literal("${rest}" literal)
    string(APPEND pieces "    {\n${literal}    , PageSlot::kEnd},\n")
    set(done TRUE)
    continue()
  endif()
  string(SUBSTRING "${rest}" 0 ${best} before)
  string(LENGTH "@${best_slot}@" marker_length)
  math(EXPR after "${best} + ${marker_length}")
  string(SUBSTRING "${rest}" ${after} -1 rest)
  cxx_literal("${before}" literal)
  if(best_slot STREQUAL "TITLE")
    set(kind kTitle)
  elseif(best_slot STREQUAL "GRAPH_DATA")
    set(kind kGraphData)
  else()
    set(kind kSourceData)
  endif()
  string(APPEND pieces "    {\n${literal}    , PageSlot::${kind}},\n")
endwhile()

set(source "// Generated from web/page.html, page.css and the script's modules by web/assemble.cmake; do not edit.
#include \"corvane_graph/writers/page_template.h\"

namespace corvane {
namespace {

constexpr PagePiece kPieces[] = {
${pieces}};

}  // namespace

std::span<const PagePiece> page_pieces() { return kPieces; }

}  // namespace corvane
")
# Written only when changed, so an unchanged page does not rebuild the library.
file(WRITE "${OUTPUT}.new" "${source}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")

#!/bin/sh
# Compiler launcher of the header check: runs the compile for its diagnostics only (no code, no
# debug information: a third less time) and leaves an empty object so the build sees it done.
out=""
prev=""
for arg in "$@"; do
  [ "$prev" = "-o" ] && out=$arg
  prev=$arg
done
"$@" -fsyntax-only && : >"$out"

#!/bin/sh
# Compiler launcher of the header check: runs the compile for its diagnostics only (no code, no
# debug information: a third less time) and leaves an empty object so the build sees it done.
#
#   syntax-only.sh [--parser=<compiler>] <compiler> <arguments...>
#
# With --parser, that compiler parses in place of the build's own, with the same arguments; the
# build's warning options it does not know are no diagnostic of the header.
parser=""
case $1 in
--parser=*)
  parser=${1#--parser=}
  shift
  ;;
esac
out=""
prev=""
for arg in "$@"; do
  [ "$prev" = "-o" ] && out=$arg
  prev=$arg
done
if [ -n "$parser" ]; then
  shift
  set -- "$parser" "$@" -Wno-unknown-warning-option
fi
"$@" -fsyntax-only && : >"$out"

#!/usr/bin/env bash
# Compiler launcher of the header check: runs the compile for its diagnostics only (no code, no
# debug information: a third less time) and leaves an empty object so the build sees it done.
#
#   syntax-only.sh [--parser=<compiler>] [--pch=<file>:<header>] [--make-pch=<file>]
#                  <compiler> <arguments...>
#
# With --parser, that compiler parses in place of the build's own, with the same arguments; the
# build's warning options it does not know are no diagnostic of the header.
#
# Qt's widget headers are four fifths of a window header's parse. --make-pch precompiles the unit
# (its folder's <QWidget>) into <file> instead of checking it. --pch=<file>:<header> parses a
# header on top of that precompiled file, but only when the header reaches <header> (the one
# precompiled) by its own includes: it then sees nothing it would not have seen alone, so the
# check is as strict. Other headers parse alone. clang reads a precompiled file lazily, so this
# pays with a clang parser only.
set -u
parser=""
pch=""
make_pch=""
while :; do
  case $1 in
  --parser=*) parser=${1#--parser=} ;;
  --pch=*) pch=${1#--pch=} ;;
  --make-pch=*) make_pch=${1#--make-pch=} ;;
  *) break ;;
  esac
  shift
done
command=("$@")
if [[ -n $parser ]]; then
  command=("$parser" "${@:2}" -Wno-unknown-warning-option)
fi

# The object the build expects, the source, and the command without the output, the source and
# the dependency file options (precompiling and the include scan run apart from the build's rule).
out=""
source=""
depfile=""
bare=()
skip=""
for arg in "${command[@]}"; do
  if [[ -n $skip ]]; then
    case $skip in
    -o) out=$arg ;;
    -c) source=$arg ;;
    -MF) depfile=$arg ;;
    esac
    skip=""
    continue
  fi
  case $arg in
  -o | -c | -MT | -MF | -MQ) skip=$arg ;;
  -MD | -MMD) ;;
  *) bare+=("$arg") ;;
  esac
done

if [[ -n $make_pch ]]; then
  "${bare[@]}" -MD -MT "$out" -MF "$depfile" -x c++-header "$source" -o "$make_pch" && : >"$out"
  exit
fi
if [[ -n $pch ]] && "${bare[@]}" -M "$source" | grep -q "${pch#*:}"; then
  command+=(-include-pch "${pch%%:*}")
fi
"${command[@]}" -fsyntax-only && : >"$out"

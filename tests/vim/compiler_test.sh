#!/bin/sh
# The Vim compiler file (editors/vim/compiler/tabforge.vim) over a build
# log: make's lines around three compiles of tabforge with -diagnostics
# gnu, whose errors, warnings and notes name two files (and one message
# names none), with their excerpts and fix-it lines. Vim, in Ex mode, reads
# the log into the quickfix list, which is compared with
# quickfix_expected.txt entry by entry: one entry with its place and type
# for each message, none for an excerpt, a caret or a fix-it line, make's
# directory lines kept as lines without a place. Skipped (status 77) when
# Vim is not installed.
#
#   compiler_test.sh TABFORGE SOURCE_DIR
set -u
tabforge=$1
source_dir=$2
if ! command -v vim >/dev/null 2>&1; then
  echo "SKIPPED: Vim (vim) is not installed; tests/run and .ci/run install the Debian package vim"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/inc"
printf 'table T\n  S_TEMP_MIN 70000\n  X S_TEMP_MNI\n' >"$work/one.src"
printf 'include "two.inc"\n' >"$work/top.src"
printf 'tabel T\n' >"$work/inc/two.inc"
{
  echo "make: Entering directory '$work'"
  echo "tabforge -diagnostics gnu -warn -f a -new $work/one.src"
  (cd "$work" && "$tabforge" -diagnostics gnu -warn -q -f a -new "$work/one.src" 2>&1)
  echo "tabforge -diagnostics gnu -diagnostics-parseable-fixits -i inc -f a -new $work/top.src"
  (cd "$work" && "$tabforge" -diagnostics gnu -diagnostics-parseable-fixits -i inc -q -f a -new "$work/top.src" 2>&1)
  (cd "$work" && "$tabforge" -diagnostics gnu -f a nothing.src 2>&1)
  echo "make: *** [Makefile:3: all] Error 1"
  echo "make: Leaving directory '$work'"
} >"$work/build.log"
# Vim keeps its state under HOME: in $work.
(cd "$work" && HOME=$work WORK=$work timeout 60 vim -es -N -u NONE -i NONE \
  --cmd "set rtp^=$source_dir/editors/vim" \
  -c 'compiler tabforge' -c 'cgetfile build.log' \
  -c 'call writefile(map(getqflist(), {_, e -> printf("%s:%d:%d %s %d %s", substitute(bufname(e.bufnr), "^" . $WORK . "/", "", ""), e.lnum, e.col, e.type, e.valid, substitute(e.text, $WORK, "WORK", "g"))}), "quickfix.txt")' \
  -c 'qa!') >"$work/vim.log" 2>&1
status=$?
if [ $status -ne 0 ]; then
  echo "vim ended with status $status"
  cat "$work/vim.log" "$work/build.log"
  exit 1
fi
if ! diff -u "$source_dir/tests/vim/quickfix_expected.txt" "$work/quickfix.txt"; then
  cat "$work/build.log"
  exit 1
fi
echo "Vim's quickfix list holds each message of the build log, with its place and type"

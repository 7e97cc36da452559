#!/bin/sh
# The GNU Makefile of examples/make, run on a copy of the examples: it
# builds both models and the C program, make -q finds everything up to date
# afterwards, and touching the include file compiles the resource files
# again but neither the header file nor the C side.
#   make_example.sh <tabforge> <examples dir>
set -eu
tabforge=$1
examples=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -R "$examples" "$work/examples"
out="$work/out"
run_make() { make -C "$work/examples/make" TABFORGE="$tabforge" BUILD="$out" "$@"; }
fail() { echo "FAIL: $*"; exit 1; }
# File times come from a coarse clock: a touch right after a build could
# give the same time as the files just written.
pause() { sleep 0.1; }
mtime() { stat -c %y "$1"; }

run_make >"$work/log1" 2>&1 || { cat "$work/log1"; fail "the first build"; }
for f in a/demo.ri a/demo.h a/demo.d b/demo.ri b/demo.d show.o show; do
  test -s "$out/$f" || fail "no $f after the first build"
done
"$out/show" | grep -q "main menu: table 1, quit is entry 3" || fail "show does not print the labels"
run_make -q || fail "make -q: not up to date after the build"

ri_a=$(mtime "$out/a/demo.ri"); ri_b=$(mtime "$out/b/demo.ri")
h=$(mtime "$out/a/demo.h"); obj=$(mtime "$out/show.o")
pause
touch "$work/examples/strings.inc"
run_make >"$work/log2" 2>&1 || { cat "$work/log2"; fail "the build after touching the include"; }
[ "$(mtime "$out/a/demo.ri")" != "$ri_a" ] || fail "model a not compiled again"
[ "$(mtime "$out/b/demo.ri")" != "$ri_b" ] || fail "model b not compiled again"
[ "$(mtime "$out/a/demo.h")" = "$h" ] || fail "the header file was rewritten"
[ "$(mtime "$out/show.o")" = "$obj" ] || fail "the C side was compiled again"
if grep -q "cc .*show" "$work/log2"; then cat "$work/log2"; fail "the C compiler ran"; fi

# A label that changes rewrites the header, and the C side follows.
pause
sed 's/MSG_GOODBYE/MSG_FAREWELL/' "$work/examples/strings.inc" >"$work/strings.new"
mv "$work/strings.new" "$work/examples/strings.inc"
run_make >"$work/log3" 2>&1 || { cat "$work/log3"; fail "the build after a label change"; }
[ "$(mtime "$out/a/demo.h")" != "$h" ] || fail "the header file was not rewritten"
[ "$(mtime "$out/show.o")" != "$obj" ] || fail "the C side was not compiled again"

# A failed compile leaves no resource file and no dependency file behind.
printf 'table BROKEN\n  X key 5\n' >>"$work/examples/strings.inc"
if run_make >"$work/log4" 2>&1; then fail "a broken source built"; fi
test ! -e "$out/a/demo.ri" || fail "a failed compile left its resource file"
test ! -e "$out/a/demo.d" || fail "a failed compile left its dependency file"
echo "make example: ok"

#!/bin/sh
# The GNU Makefile of examples/make, run on a copy of the examples: it
# builds both models and the C program, make -q finds everything up to date
# afterwards, and touching the include file compiles the resource files
# again but neither the header file nor the C side; a failed compile
# leaves every file as it was without leaving the build stuck, and a
# deleted header or resource file is made again. The compiles print no
# summary line, unless V=1.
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
if grep -q "tables, largest has" "$work/log1"; then cat "$work/log1"; fail "a compile printed its summary line"; fi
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

# A failed compile leaves every output and the dependency file as they
# were, times included; make still finds the resource files out of date,
# and once the source is mended the build goes through without compiling
# the C side again, since the labels are those of the header.
pause
cp "$work/examples/strings.inc" "$work/strings.good"
for f in a/demo.ri a/demo.h a/demo.d b/demo.ri b/demo.d; do cp -p "$out/$f" "$work/before.$(echo $f | tr / _)"; done
obj=$(mtime "$out/show.o")
printf 'table BROKEN\n  X key 5\n' >>"$work/examples/strings.inc"
if run_make >"$work/log4" 2>&1; then fail "a broken source built"; fi
for f in a/demo.ri a/demo.h a/demo.d b/demo.ri b/demo.d; do
  saved="$work/before.$(echo $f | tr / _)"
  cmp -s "$saved" "$out/$f" || fail "a failed compile changed $f"
  [ "$(mtime "$saved")" = "$(mtime "$out/$f")" ] || fail "a failed compile touched $f"
done
if run_make -q; then fail "make -q: up to date after a failed compile"; fi
pause
cp "$work/strings.good" "$work/examples/strings.inc"
run_make >"$work/log5" 2>&1 || { cat "$work/log5"; fail "the build after mending the source"; }
[ "$(mtime "$out/show.o")" = "$obj" ] || fail "the C side was compiled again after the mend"
# The header is older than the mended include now, which costs nothing:
# the next build compiles nothing.
run_make >"$work/log5b" 2>&1 || { cat "$work/log5b"; fail "the build after that"; }
if grep -q -- "-ifchanged" "$work/log5b"; then cat "$work/log5b"; fail "compiled again after the mend"; fi

# A deleted header file or resource file is made again; the header of an
# unchanged source keeps its time when only a resource file went.
rm "$out/a/demo.h"
run_make >"$work/log6" 2>&1 || { cat "$work/log6"; fail "the build after deleting the header"; }
test -s "$out/a/demo.h" || fail "the deleted header was not made again"
run_make -q || fail "make -q: not up to date after the header was made again"
h=$(mtime "$out/a/demo.h")
pause
rm "$out/a/demo.ri" "$out/b/demo.ri"
run_make >"$work/log7" 2>&1 || { cat "$work/log7"; fail "the build after deleting the resource files"; }
test -s "$out/a/demo.ri" && test -s "$out/b/demo.ri" || fail "the deleted resource files were not made again"
[ "$(mtime "$out/a/demo.h")" = "$h" ] || fail "the header file was rewritten with the resource file"
run_make -q || fail "make -q: not up to date after the resource files were made again"
# CHARSET= gives every compile -charset: a page it knows builds, a name it
# does not know fails with tabforge's message.
run_make BUILD="$work/out850" CHARSET=850 >"$work/log8" 2>&1 || { cat "$work/log8"; fail "the build with CHARSET=850"; }
if run_make BUILD="$work/outbad" CHARSET=cp9999 >"$work/log9" 2>&1; then fail "a build with CHARSET=cp9999"; fi
grep -q "Unknown charset 'cp9999'" "$work/log9" || { cat "$work/log9"; fail "CHARSET= not given to tabforge"; }
# V=1 shows each compile's summary line, model a's as the README shows it.
run_make BUILD="$work/outv" V=1 >"$work/log10" 2>&1 || { cat "$work/log10"; fail "the build with V=1"; }
[ "$(grep -c "tables, largest has" "$work/log10")" = 2 ] || { cat "$work/log10"; fail "V=1: not two summary lines"; }
grep -q "^4 tables, largest has 8 entries, 24 entries, 19 labels, 1048 bytes" "$work/log10" ||
  { cat "$work/log10"; fail "V=1: not model a's summary line"; }
echo "make example: ok"

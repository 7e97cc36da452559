#!/bin/sh
# make and ninja read what -deps writes: include files whose names hold a
# space, "$", "#" and ":" are found by both, each of them touched makes the
# resource file out of date, and a deleted one does not stop make; and over
# a table of names, each one that tabforge writes is read back whole by
# both, and the others are refused.
#   depfile_readers.sh <tabforge>
set -eu
tabforge=$1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
# File times come from a coarse clock: a touch right after a build could
# give the same time as the files just written.
pause() { sleep 0.1; }
cd "$work"
for name in 'sp ace' 'do$llar' 'ha#sh' 'co:lon'; do
  printf 'table -\n  - "%s"\n' "$name" >"$name.inc"
done
printf 'include "sp ace.inc"\ninclude "do$llar.inc"\ninclude "ha#sh.inc"\ninclude "co:lon.inc"\n' >p.src
compile="$tabforge -f a -new -deps p.d p.src"

# ninja, with the dependency file read as gcc's.
cat >build.ninja <<NINJA
rule tabforge
  command = $compile
  depfile = p.d
  deps = gcc
build p.ri: tabforge p.src
NINJA
ninja >ninja.log 2>&1 || { cat ninja.log; fail "ninja build"; }
ninja -t deps p.ri >deps.txt
for name in 'sp ace' 'do$llar' 'ha#sh' 'co:lon'; do
  grep -qF "$work/$name.inc" deps.txt || { cat deps.txt; fail "ninja does not know $name.inc"; }
done
ninja -n | grep -q "no work to do" || fail "ninja: not up to date"
for name in 'sp ace' 'do$llar' 'ha#sh' 'co:lon'; do
  pause
  touch "$name.inc"
  ninja -n | grep -q "no work to do" && fail "ninja: touching $name.inc changes nothing"
  ninja >ninja.log 2>&1 || { cat ninja.log; fail "ninja rebuild"; }
done

# GNU make, with the dependency file included.
rm -f p.ri p.d
printf 'p.ri: p.src\n\t%s\n-include p.d\n' "$compile" >Makefile
make >make.log 2>&1 || { cat make.log; fail "make build"; }
make -q || fail "make: not up to date"
for name in 'sp ace' 'do$llar' 'ha#sh' 'co:lon'; do
  pause
  touch "$name.inc"
  make -q && fail "make: touching $name.inc changes nothing"
  make >make.log 2>&1 || { cat make.log; fail "make rebuild"; }
done
# A deleted include file: make runs the compile, which reports it.
printf 'table T\n' >p.src
rm 'sp ace.inc'
make >make.log 2>&1 || { cat make.log; fail "make after an include was deleted"; }
make -q || fail "make: not up to date after the include went"

# A table of names, each with a character that make or ninja read
# specially: tabforge either refuses the name, or writes it so that make
# (the prerequisites of the rule, $^) and ninja (its dependency log) both
# read back exactly the whole name. Each row says which it is.
cat >names.txt <<'NAMES'
pass a b
pass  ab
pass a  b
pass a#b
pass a$b
pass a:b
pass :ab
pass a!b
pass a(b
pass a)b
pass (a)b
pass a+b
pass a,b
pass a-b
pass a@b
pass a]b
pass a_b
pass a{b}
pass a~b
pass a\b
pass a\ b
pass a\\ b
pass aé
refuse a"b
refuse a%b
refuse a&b
refuse a'b
refuse a*b
refuse a;b
refuse a<b
refuse a=b
refuse a>b
refuse a?b
refuse a[1]
refuse a^b
refuse a`b
refuse a|b
refuse ab:
refuse ab 
refuse a(b)
refuse a\#b
refuse a\:b
refuse a\$b
refuse ab\
NAMES
mkdir names
cd names
while IFS= read -r row; do
  want=${row%% *}
  name=${row#* }
  rm -rf ./* .ninja_log .ninja_deps
  # In the include string a backslash and a double quote are escaped.
  quoted=$(printf '%s' "$name" | sed 's/[\\"]/\\&/g')
  printf 'include "%s"\n' "$quoted" >p.src
  printf 'table T\n' >"$name"
  touch a1
  if "$tabforge" -f a -new -deps p.d p.src >log 2>&1; then
    [ "$want" = pass ] || { cat p.d; fail "'$name' was written, but make or ninja cannot read it back"; }
  else
    grep -q "Cannot write the name" log || { cat log; fail "'$name': the compile failed otherwise"; }
    [ "$want" = refuse ] || fail "'$name' was refused"
    continue
  fi
  at=$(pwd -P)
  expected="$at/p.src $at/$name"
  # make: the rule's prerequisites as the dependency file gives them.
  rm -f p.ri
  printf 'p.ri:\n\t$(file >seen.txt,$^)\n-include p.d\n' >Makefile
  make -s >make.log 2>&1 || { cat make.log; fail "'$name': make cannot read the dependency file"; }
  [ "$(cat seen.txt)" = "$expected" ] || { cat p.d seen.txt; fail "'$name': make reads another name"; }
  # ninja: its dependency log after a build.
  printf 'rule tabforge\n  command = %s -f a -new -deps p.d p.src\n  depfile = p.d\n  deps = gcc\nbuild p.ri: tabforge p.src\n' \
    "$tabforge" >build.ninja
  ninja >ninja.log 2>&1 || { cat ninja.log; fail "'$name': ninja build"; }
  seen=$(ninja -t deps p.ri | sed -n 's/^    //p' | tr '\n' ' ')
  [ "$seen" = "$expected " ] || { cat p.d; ninja -t deps p.ri; fail "'$name': ninja reads another name"; }
done <../names.txt
cd ..
echo "dependency file readers: ok"

#!/bin/sh
# make and ninja read what -deps writes: include files whose names hold a
# space, "$", "#" and ":" are found by both, each of them touched makes the
# resource file out of date, and a deleted one does not stop make.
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
echo "dependency file readers: ok"

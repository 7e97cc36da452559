#!/bin/sh
# A real build under Ninja that fails: a CMake project of tabforge_add_resources
# with a mistake in its resource source, and a C file with a mistake beside
# it. The C compiler's error line is the reference of the shape: tabforge's
# line and the compiler's match one pattern, FILE:LINE:COL: error: TEXT, and
# the file of each opens from the build directory, where ninja prints them.
# The same with the GNU Makefile of examples/make. A -warn warning fails
# the build by default and passes with LENIENT, in both; only a VERBOSE
# compile prints its summary line.
#   diagnostics_build.sh <cmake> <build dir of the tools> <examples dir> <tabforge>
set -eu
cmake=$1
tools_build=$2
examples=$3
tabforge=$4

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# The first line of the form FILE:LINE:COL: error: in the log that names a
# file ending in the given suffix.
error_line() {
  grep -E '^[^ :][^:]*:[0-9]+:[0-9]+: error: ' "$1" | grep -F "$2:" | head -n 1
}

# The line must have the shape, and its file must open from the directory.
check_line() {
  line=$1
  dir=$2
  what=$3
  echo "$line" | grep -Eq '^[^ :][^:]*:[0-9]+:[0-9]+: error: [^ ]' || fail "$what: no error line of the shape"
  file=${line%%:*}
  (cd "$dir" && test -f "$file") || fail "$what: '$file' does not open from $dir"
}

"$cmake" --install "$tools_build" --prefix "$work/stage" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "install into the staging directory"; }

project="$work/project"
mkdir -p "$project/src"
cat >"$project/CMakeLists.txt" <<'EOT'
cmake_minimum_required(VERSION 3.20)
project(broken C)
find_package(tabforge-tools CONFIG REQUIRED)
tabforge_add_resources(res SOURCE src/menu.src FOR a NEW_HEADER)
add_library(oops OBJECT src/oops.c)
EOT
printf 'table MAIN\n  OPEN "Open"\n  SAVE zork\n' >"$project/src/menu.src"
printf 'int oops(void) { return undeclared_name; }\n' >"$project/src/oops.c"

build="$work/build"
"$cmake" -S "$project" -B "$build" -G Ninja -DCMAKE_PREFIX_PATH="$work/stage" >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log"; fail "configure"; }
if "$cmake" --build "$build" -- -k 0 >"$work/build.log" 2>&1; then
  cat "$work/build.log"; fail "the build with two mistakes succeeded"
fi
resource=$(error_line "$work/build.log" menu.src)
compiler=$(error_line "$work/build.log" oops.c)
[ -n "$resource" ] || { cat "$work/build.log"; fail "cmake: no error line for menu.src"; }
[ -n "$compiler" ] || { cat "$work/build.log"; fail "cmake: no error line for oops.c"; }
check_line "$resource" "$build" "cmake, tabforge"
check_line "$compiler" "$build" "cmake, the C compiler"
case $resource in
  */src/menu.src:3:8:\ error:\ label\ \'zork\'\ not\ found.) ;;
  *) fail "cmake: tabforge's line is '$resource'" ;;
esac
grep -Fq "    3 |   SAVE zork" "$work/build.log" || { cat "$work/build.log"; fail "cmake: no source line"; }
echo "cmake build with a mistake: ok"

# A value that wraps: a warning of -warn, which fails the default target,
# while the LENIENT one builds.
warned="$work/warned"
mkdir -p "$warned"
cat >"$warned/CMakeLists.txt" <<'EOT'
cmake_minimum_required(VERSION 3.20)
project(warned NONE)
find_package(tabforge-tools CONFIG REQUIRED)
tabforge_add_resources(checked SOURCE big.src FOR a NEW_HEADER)
tabforge_add_resources(lenient SOURCE big.src FOR a NEW_HEADER LENIENT)
tabforge_add_resources(verbose SOURCE big.src FOR a NEW_HEADER LENIENT VERBOSE)
EOT
printf 'table MAIN\n  BIG 70000\n' >"$warned/big.src"
"$cmake" -S "$warned" -B "$work/warned-build" -G Ninja -DCMAKE_PREFIX_PATH="$work/stage" >"$work/warned.log" 2>&1 ||
  { cat "$work/warned.log"; fail "warned: configure"; }
if "$cmake" --build "$work/warned-build" -- -k 0 >"$work/warned.1" 2>&1; then
  cat "$work/warned.1"; fail "cmake: a warning did not fail the default target"
fi
grep -Fqx "$warned/big.src:2:7: warning: value '70000' does not fit in 16 bits; 4464 is stored." "$work/warned.1" ||
  { cat "$work/warned.1"; fail "cmake: no warning line"; }
test -s "$work/warned-build/lenient/big.ri" || { cat "$work/warned.1"; fail "cmake: LENIENT did not build"; }
[ "$(grep -c "tables, largest has" "$work/warned.1")" = 1 ] ||
  { cat "$work/warned.1"; fail "cmake: not one summary line, the VERBOSE compile's"; }
echo "cmake build with a warning, LENIENT and not: ok"

# examples/make with a mistake in the include file, run from another
# directory: the line names the include file so that it opens from there.
cp -R "$examples" "$work/examples"
printf '  MSG_BAD       70000x\n' >>"$work/examples/strings.inc"
mkdir "$work/elsewhere"
if (cd "$work/elsewhere" && make -C "$work/examples/make" TABFORGE="$tabforge" BUILD="$work/demo" \
      >"$work/make.log" 2>&1); then
  cat "$work/make.log"; fail "make with a mistake succeeded"
fi
line=$(error_line "$work/make.log" strings.inc)
[ -n "$line" ] || { cat "$work/make.log"; fail "make: no error line for strings.inc"; }
check_line "$line" "$work/elsewhere" "make, tabforge"
echo "make build with a mistake: ok"

cp "$examples/strings.inc" "$work/examples/strings.inc"
printf '  MSG_BIG       70000\n' >>"$work/examples/strings.inc"
if make -C "$work/examples/make" TABFORGE="$tabforge" BUILD="$work/demo" >"$work/make.2" 2>&1; then
  cat "$work/make.2"; fail "make: a warning did not fail the build"
fi
grep -Fq "$work/examples/strings.inc:8:17: warning: value '70000' does not fit" "$work/make.2" ||
  { cat "$work/make.2"; fail "make: no warning line"; }
make -C "$work/examples/make" TABFORGE="$tabforge" BUILD="$work/demo" LENIENT=1 >"$work/make.3" 2>&1 ||
  { cat "$work/make.3"; fail "make LENIENT=1"; }
echo "make build with a warning, LENIENT and not: ok"

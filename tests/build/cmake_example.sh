#!/bin/sh
# The CMake project of examples/cmake, configured against the package
# installed from this build into a staging directory, built with Ninja and
# with Unix Makefiles: the first build compiles both models and the C
# program, a second build does nothing, touching the include file compiles
# the resources again, and the build after that does nothing again; a
# deleted header or resource file is made again, and a failed compile
# leaves the outputs and compiles again once the source is mended. Then a
# project of its own whose include file is found through INCLUDE_DIRS and
# whose build directory lies deeper than 80 characters.
#   cmake_example.sh <cmake> <build dir of the tools> <examples dir>
set -eu
cmake=$1
tools_build=$2
examples=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
# File times come from a coarse clock: a touch right after a build could
# give the same time as the files just written.
pause() { sleep 0.1; }

"$cmake" --install "$tools_build" --prefix "$work/stage" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "install into the staging directory"; }
cp -R "$examples" "$work/examples"

for generator in Ninja "Unix Makefiles"; do
  build="$work/build-$(echo "$generator" | tr ' ' _)"
  "$cmake" -S "$work/examples/cmake" -B "$build" -G "$generator" -DCMAKE_PREFIX_PATH="$work/stage" \
    >"$build.log" 2>&1 || { cat "$build.log"; fail "$generator: configure"; }
  "$cmake" --build "$build" >"$build.1" 2>&1 || { cat "$build.1"; fail "$generator: first build"; }
  if grep -q "tables, largest has" "$build.1"; then cat "$build.1"; fail "$generator: a compile printed its summary line"; fi
  for f in demo_a/demo.ri demo_a/demo.h demo_b/demo.ri; do
    test -s "$build/$f" || fail "$generator: no $f"
  done
  "$build/show" | grep -q "keys: table 2, save is entry 1" || fail "$generator: show does not print the labels"
  "$cmake" --build "$build" >"$build.2" 2>&1 || { cat "$build.2"; fail "$generator: second build"; }
  if grep -q "Compiling resources\|Building C object" "$build.2"; then
    cat "$build.2"; fail "$generator: the second build was not up to date"
  fi
  pause
  touch "$work/examples/strings.inc"
  "$cmake" --build "$build" >"$build.3" 2>&1 || { cat "$build.3"; fail "$generator: build after the touch"; }
  grep -q "Compiling resources demo_a" "$build.3" || { cat "$build.3"; fail "$generator: not compiled again"; }
  if grep -q "Building C object" "$build.3"; then cat "$build.3"; fail "$generator: the C side was compiled again"; fi
  "$cmake" --build "$build" >"$build.4" 2>&1 || { cat "$build.4"; fail "$generator: build after that"; }
  if grep -q "Compiling resources\|Building C object" "$build.4"; then
    cat "$build.4"; fail "$generator: not up to date after the rebuild"
  fi
  # A deleted header or resource file is made again.
  rm "$build/demo_a/demo.h"
  "$cmake" --build "$build" >"$build.5" 2>&1 || { cat "$build.5"; fail "$generator: build after deleting the header"; }
  test -s "$build/demo_a/demo.h" || fail "$generator: the deleted header was not made again"
  h=$(stat -c %y "$build/demo_a/demo.h")
  pause
  rm "$build/demo_b/demo.ri"
  "$cmake" --build "$build" >"$build.6" 2>&1 || { cat "$build.6"; fail "$generator: build after deleting a resource file"; }
  test -s "$build/demo_b/demo.ri" || fail "$generator: the deleted resource file was not made again"
  [ "$(stat -c %y "$build/demo_a/demo.h")" = "$h" ] || fail "$generator: the header file was rewritten"
  # A failed compile leaves the outputs as they were, and once the source
  # is mended the next build compiles again.
  cp "$work/examples/strings.inc" "$work/strings.good"
  cp -p "$build/demo_a/demo.h" "$work/demo.h.before"
  pause
  printf 'table BROKEN\n  X key 5\n' >>"$work/examples/strings.inc"
  if "$cmake" --build "$build" >"$build.7" 2>&1; then fail "$generator: a broken source built"; fi
  cmp -s "$work/demo.h.before" "$build/demo_a/demo.h" || fail "$generator: a failed compile changed the header"
  [ "$(stat -c %y "$build/demo_a/demo.h")" = "$h" ] || fail "$generator: a failed compile touched the header"
  pause
  cp "$work/strings.good" "$work/examples/strings.inc"
  "$cmake" --build "$build" >"$build.8" 2>&1 || { cat "$build.8"; fail "$generator: build after the mend"; }
  grep -q "Compiling resources demo_a" "$build.8" || { cat "$build.8"; fail "$generator: not compiled after the mend"; }
  if grep -q "Building C object" "$build.8"; then cat "$build.8"; fail "$generator: the C side was compiled again"; fi
  echo "cmake example, $generator: ok"
done

# INCLUDE_DIRS and a deep build directory: the include file sits in a
# directory of its own, found through -i, and a change of it compiles again.
# CHARSET: the include file's degree sign, written in UTF-8, is stored as
# byte F8 of code page 850.
project="$work/thermo"
mkdir -p "$project/src" "$project/shared"
cat >"$project/CMakeLists.txt" <<'EOT'
cmake_minimum_required(VERSION 3.20)
project(thermo NONE)
find_package(tabforge-tools CONFIG REQUIRED)
tabforge_add_resources(thermo SOURCE src/thermo.src FOR b NEW_HEADER INCLUDE_DIRS shared CHARSET 850)
EOT
printf 'table MAIN\nTITLE "Thermostat"\ninclude "shared.inc"\n' >"$project/src/thermo.src"
printf 'table UNITS\nCELSIUS "\302\260C"\n' >"$project/shared/shared.inc"
deep="$work/build/resources/configuration-b/a-directory-deep-enough-to-pass-eighty-characters"
"$cmake" -S "$project" -B "$deep" -G Ninja -DCMAKE_PREFIX_PATH="$work/stage" >"$work/thermo.log" 2>&1 ||
  { cat "$work/thermo.log"; fail "thermo: configure"; }
"$cmake" --build "$deep" >"$work/thermo.1" 2>&1 || { cat "$work/thermo.1"; fail "thermo: first build"; }
grep -q "RES_CELSIUS" "$deep/thermo/thermo.h" || fail "thermo: the include file was not compiled"
od -An -v -tx1 "$deep/thermo/thermo.ri" | tr -d ' \n' | grep -q "f84300" || fail "thermo: the degree sign not in code page 850"
pause
touch "$project/shared/shared.inc"
"$cmake" --build "$deep" >"$work/thermo.2" 2>&1 || { cat "$work/thermo.2"; fail "thermo: build after the touch"; }
grep -q "Compiling resources thermo" "$work/thermo.2" || { cat "$work/thermo.2"; fail "thermo: not compiled again"; }
echo "cmake project with INCLUDE_DIRS in a deep build directory: ok"

# Sourced by the tests of an installation, after they set $cmake and
# $tools_build: a scratch directory $work, removed when the test ends; fail,
# which ends the test with its message; and the build of the tools
# installed into $stage, under $work.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

stage=$work/stage
"$cmake" --install "$tools_build" --prefix "$stage" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "install into the staging directory"; }

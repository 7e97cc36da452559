#!/bin/sh
# The VS Code extension as the target vsix builds it: the .vsix holds the
# handful of files of a bundled extension, and its client, the one file
# that package.json names, loads with nothing beside it but VS Code's own
# module and gives VS Code the two calls it makes. Skipped (status 77),
# saying why, when configure found no npm or npm cannot fetch the
# extension's packages.
#   vscode_extension.sh <cmake> <build dir of the tools> <vsix> [<npm>]
set -eu
cmake=$1
tools_build=$2
vsix=$3
npm=${4:-}

if [ -z "$npm" ]; then
  echo "SKIPPED: configure found no npm, so the .vsix is left out; tests/run and .ci/run install Debian's npm"
  exit 77
fi
if ! command -v node >/dev/null 2>&1; then
  echo "SKIPPED: node is not installed; tests/run and .ci/run install Debian's nodejs"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

status=0
"$cmake" --build "$tools_build" --target vsix >"$work/build.log" 2>&1 || status=$?
if [ $status -ne 0 ]; then
  cat "$work/build.log"
  # CMake wraps the lines of its messages.
  if tr -s ' \n' '  ' <"$work/build.log" | grep -q "could not install its npm packages"; then
    echo "SKIPPED: npm could not fetch the extension's packages"
    exit 77
  fi
  fail "the target vsix failed"
fi
[ -f "$vsix" ] || fail "the target vsix wrote no $vsix"

# The files of the package: the extension's manifest and the archive's
# own two, the client bundled into one file, and the files VS Code reads
# for the language: no node_modules, no sources of the bundle.
mkdir "$work/x"
(cd "$work/x" && "$cmake" -E tar xf "$vsix") || fail "$vsix is not an archive"
(cd "$work/x" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) >"$work/files"
cat >"$work/expected" <<'EOF'
[Content_Types].xml
extension.vsixmanifest
extension/README.md
extension/dist/extension.js
extension/language-configuration.json
extension/package.json
extension/syntaxes/tabforge.tmLanguage.json
EOF
diff -u "$work/expected" "$work/files" || fail "the .vsix holds other files"

# The client as VS Code loads it, with the module vscode standing in (any
# name it asks of it is a class).
node -e '
const path = require("path");
const Module = require("module");
const resolve = Module._resolveFilename;
Module._resolveFilename = function (request, ...rest) {
  return request === "vscode" ? "vscode" : resolve.call(this, request, ...rest);
};
const stand_in = new Proxy({}, { get: (target, name) => (typeof name === "string" ? class {} : undefined) });
require.cache.vscode = { id: "vscode", filename: "vscode", loaded: true, exports: stand_in };
const dir = process.argv[1];
const main = require(path.join(dir, "package.json")).main;
const client = require(path.join(dir, main));
for (const call of ["activate", "deactivate"])
  if (typeof client[call] !== "function") throw new Error(main + " gives no " + call);
' "$work/x/extension" >"$work/node.log" 2>&1 || { tail -3 "$work/node.log" | cut -c 1-300; fail "the bundled client does not load"; }
echo "the .vsix holds the bundled extension"

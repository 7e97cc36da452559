#!/bin/sh
# The TextMate grammar of the VS Code extension tokenizes the examples as
# grammar_expected.txt says, under the tokenizer VS Code uses. Its npm
# packages, vscode-textmate and vscode-oniguruma, are fetched into
# MODULES_DIR (kept there for later runs); when node, npm or the registry
# is not there the test says so and is skipped (status 77). The grammar
# is the one that the built extension VSIX holds, where its package.json
# says, when there is that file; else the one of editors/vscode.
#
#   grammar_test.sh SOURCE_DIR MODULES_DIR [VSIX]
set -u
source_dir=$1
modules_dir=$2
vsix=${3:-}
here=$source_dir/tests/lsp
for tool in node npm; do
  if ! command -v $tool >/dev/null 2>&1; then
    echo "SKIPPED: $tool is not installed; tests/run and .ci/run install Debian's nodejs and npm when npm is missing"
    exit 77
  fi
done
if [ ! -f "$modules_dir/node_modules/vscode-textmate/package.json" ] ||
   [ ! -f "$modules_dir/node_modules/vscode-oniguruma/release/onig.wasm" ]; then
  mkdir -p "$modules_dir/tmp"
  # npm's scratch files stay in the build tree, not in TMPDIR.
  if ! TMPDIR=$modules_dir/tmp timeout 300 npm install --prefix "$modules_dir" --no-audit --no-fund \
       --no-save --loglevel=error vscode-textmate@9 vscode-oniguruma@2 >"$modules_dir/npm.log" 2>&1; then
    echo "SKIPPED: the npm packages vscode-textmate and vscode-oniguruma could not be fetched:"
    tail -5 "$modules_dir/npm.log"
    exit 77
  fi
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
grammar=$source_dir/editors/vscode/syntaxes/tabforge.tmLanguage.json
if [ -n "$vsix" ] && [ -f "$vsix" ]; then
  mkdir "$work/vsix"
  (cd "$work/vsix" && "${CMAKE:-cmake}" -E tar xf "$vsix") || { echo "$vsix is not an archive"; exit 1; }
  grammar=$work/vsix/extension/$(node -e 'console.log(require(process.argv[1]).contributes.grammars[0].path)' \
    "$work/vsix/extension/package.json") || { echo "the package.json of $vsix names no grammar"; exit 1; }
  echo "the grammar of $vsix"
else
  echo "the grammar of editors/vscode: no extension was built"
fi
if ! node "$here/grammar_tokens.js" "$modules_dir/node_modules" "$grammar" \
     "$source_dir/examples/strings.inc" "$source_dir/examples/demo.src" >"$work/tokens.txt"; then
  echo "the tokenizer failed"
  exit 1
fi
diff -u "$here/grammar_expected.txt" "$work/tokens.txt" || exit 1
echo "the grammar tokenizes the examples as expected"

#!/bin/sh
# The real-client tests: Neovim, headless, with the shipped editors/vim
# files on its runtime path, runs tests/lsp/nvim_NAME.lua, which writes what
# it saw to $OUT, compared with nvim_NAME_expected.txt:
#   client    tabforge-lsp on broken.src: its diagnostics, a hover and a
#             definition's place
#   project   the colleague's project through the documented set-up: the
#             include spelled INC\\KEYS.INC, the include file opened alone
#   filetype  which files the file-type detection claims
#   features  the inlay hints and semantic tokens the client asks for, the
#             folding ranges and a label's highlights
#   actions   a quick fix taken, the layout on save, each file then
#             compiled by tabforge (TABFORGE)
# Each runs in a directory of its own ($ROOT, which holds a copy of
# broken.src); nvim_common.lua, in $HERE, is what they share. Skipped
# (status 77) when Neovim is not installed.
#
#   nvim_test.sh SERVER SOURCE_DIR NAME [TABFORGE]
set -u
server=$1
source_dir=$2
name=$3
tabforge=${4:-}
here=$source_dir/tests/lsp
if ! command -v nvim >/dev/null 2>&1; then
  echo "SKIPPED: Neovim (nvim) is not installed; tests/run and .ci/run install the Debian package neovim"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/root"
cp "$here/broken.src" "$work/root/broken.src"
# Neovim keeps its state under HOME and the XDG directories: all in $work.
HOME=$work XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_STATE_HOME=$work/state \
XDG_CACHE_HOME=$work/cache SERVER=$server TABFORGE=$tabforge FILE=$work/root/broken.src ROOT=$work/root OUT=$work/out.txt HERE=$here \
  timeout 60 nvim --headless -u NONE -i NONE -n --cmd "set rtp^=$source_dir/editors/vim" \
  -c "lua local ok, e = pcall(dofile, '$here/nvim_$name.lua'); if not ok then io.stderr:write(tostring(e), '\\n'); vim.cmd('cq!') end" >"$work/nvim.log" 2>&1
status=$?
if [ $status -ne 0 ]; then
  echo "nvim ended with status $status"
  cat "$work/nvim.log" "$work/out.txt" 2>/dev/null
  exit 1
fi
if ! diff -u "$here/nvim_${name}_expected.txt" "$work/out.txt"; then
  exit 1
fi
echo "Neovim ($name) shows what was expected"

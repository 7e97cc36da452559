#!/bin/sh
# The real-client test: Neovim, headless, starts tabforge-lsp through its
# built-in client and the shipped editors/vim files, opens broken.src and
# prints its diagnostics, a hover and a definition's place, compared with
# nvim_expected.txt. Skipped (status 77) when Neovim is not installed.
#
#   nvim_test.sh SERVER SOURCE_DIR
set -u
server=$1
source_dir=$2
here=$source_dir/tests/lsp
if ! command -v nvim >/dev/null 2>&1; then
  echo "SKIPPED: Neovim (nvim) is not installed; tests/run and .ci/run install the Debian package neovim"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$here/broken.src" "$work/broken.src"
# Neovim keeps its state under HOME and the XDG directories: all in $work.
HOME=$work XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_STATE_HOME=$work/state \
XDG_CACHE_HOME=$work/cache SERVER=$server FILE=$work/broken.src ROOT=$work OUT=$work/out.txt \
  timeout 60 nvim --headless -u NONE -i NONE -n --cmd "set rtp^=$source_dir/editors/vim" \
  -c "lua local ok, e = pcall(dofile, '$here/nvim_client.lua'); if not ok then io.stderr:write(tostring(e), '\\n'); vim.cmd('cq!') end" >"$work/nvim.log" 2>&1
status=$?
if [ $status -ne 0 ]; then
  echo "nvim ended with status $status"
  cat "$work/nvim.log" "$work/out.txt" 2>/dev/null
  exit 1
fi
if ! diff -u "$here/nvim_expected.txt" "$work/out.txt"; then
  exit 1
fi
echo "Neovim's client shows the diagnostics, the hover and the definition expected"

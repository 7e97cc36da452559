#!/bin/sh
# The editor support as installed from this build into a staging directory:
# editors/vim whole under share/nvim/site and, but for the Lua module, under
# share/vim/vimfiles; then Vim and Neovim, started with no settings of their
# own and the staged directories where they look by default (Vim's runtime
# path, Neovim's XDG_DATA_DIRS), give a .src file its file type and syntax,
# and Neovim, set up with the one line of docs/editors.md, attaches the
# installed server, which reports the source's error. Skipped (status 77)
# when Vim or Neovim is not installed, after the files were checked.
#   installed_editors.sh <cmake> <build dir of the tools> <source dir>
set -eu
cmake=$1
tools_build=$2
source_dir=$3

. "$(dirname "$0")/staging.sh"
vimfiles=$stage/share/vim/vimfiles
site=$stage/share/nvim/site

# Every file of editors/vim is installed for Neovim, and every one but the
# Lua module for Vim, unchanged.
(cd "$source_dir/editors/vim" && find . -type f) | sort >"$work/files"
[ -s "$work/files" ] || fail "editors/vim holds no file"
while IFS= read -r file; do
  cmp -s "$source_dir/editors/vim/$file" "$site/$file" || fail "share/nvim/site/${file#./} is not editors/vim/${file#./}"
  case $file in
    ./lua/*) [ ! -e "$vimfiles/$file" ] || fail "the Lua module is installed for Vim: $file" ;;
    *) cmp -s "$source_dir/editors/vim/$file" "$vimfiles/$file" ||
         fail "share/vim/vimfiles/${file#./} is not editors/vim/${file#./}" ;;
  esac
done <"$work/files"

for editor in vim nvim; do
  if ! command -v $editor >/dev/null 2>&1; then
    echo "SKIPPED: $editor is not installed; tests/run and .ci/run install the Debian packages vim and neovim"
    exit 77
  fi
done

# A source with one error, a label that no entry defines.
cd "$work"
printf 'table MENU\n  M_OPEN  "Open"\n  M_BAD   NOPE\n' >menu.src
# Both editors keep their state under HOME and the XDG directories: all here.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_STATE_HOME="$work/home/state" \
  XDG_CACHE_HOME="$work/home/cache" XDG_DATA_HOME="$work/home/data"

# Vim, as Debian's reads share/vim/vimfiles. defaults.vim switches the
# syntax on only in a terminal with colours, which Ex mode is not; the
# script does what it would. The compiler file, when there is one, is
# found too.
cat >check.vim <<'EOF'
syntax on
edit menu.src
let s:facts = ['filetype ' . &filetype, 'syntax ' . get(b:, 'current_syntax', '-'),
  \ 'group ' . matchstr(synIDattr(synID(1, 1, 1), 'name'), '^tabforge')]
if filereadable($COMPILER_FILE)
  compiler tabforge
  call add(s:facts, 'compiler ' . get(b:, 'current_compiler', '-'))
endif
call writefile(s:facts, 'vim.out')
qall!
EOF
{ echo "filetype tabforge"; echo "syntax tabforge"; echo "group tabforge"; } >vim.expected
if [ -f "$source_dir/editors/vim/compiler/tabforge.vim" ]; then echo "compiler tabforge" >>vim.expected; fi
COMPILER_FILE=$source_dir/editors/vim/compiler/tabforge.vim
export COMPILER_FILE
status=0
timeout 60 vim -es --clean -i NONE -n --cmd "set rtp^=$vimfiles" -S check.vim </dev/null >vim.log 2>&1 || status=$?
[ $status -eq 0 ] || { cat vim.log; fail "vim ended with status $status"; }
diff -u vim.expected vim.out || fail "Vim with the installed files"

# Neovim, as it reads share/nvim/site through XDG_DATA_DIRS, with the
# installed server on PATH.
cat >check.lua <<'EOF'
local out = assert(io.open('nvim.out', 'w'))
local function finish(code)
  out:close()
  vim.cmd((code == 0) and 'qa!' or 'cq!')
end
require('tabforge_lsp').setup{}
vim.cmd('edit menu.src')
local buf = vim.api.nvim_get_current_buf()
out:write('filetype ', vim.bo[buf].filetype, '\n')
out:write('syntax ', vim.b[buf].current_syntax or '-', '\n')
out:write('group ', vim.fn.matchstr(vim.fn.synIDattr(vim.fn.synID(1, 1, 1), 'name'), '^tabforge'), '\n')
out:write('server ', vim.fn.exepath('tabforge-lsp'), '\n')
if not vim.wait(10000, function() return next(vim.lsp.buf_get_clients(buf)) ~= nil end, 20) then
  out:write('no server attached\n')
  return finish(1)
end
for _, client in pairs(vim.lsp.buf_get_clients(buf)) do out:write('attached ', client.name, '\n') end
if not vim.wait(10000, function() return #vim.diagnostic.get(buf) > 0 end, 20) then
  out:write('no diagnostics came\n')
  return finish(1)
end
for _, d in ipairs(vim.diagnostic.get(buf)) do
  if d.message:find('not found', 1, true) then out:write(string.format('%d:%d %s\n', d.lnum + 1, d.col + 1, d.message)) end
end
finish(0)
EOF
status=0
XDG_DATA_DIRS=$stage/share PATH=$stage/bin:$PATH timeout 60 nvim --headless --clean -i NONE -n \
  -c "lua local ok, e = pcall(dofile, 'check.lua'); if not ok then io.stderr:write(tostring(e), '\\n'); vim.cmd('cq!') end" \
  </dev/null >nvim.log 2>&1 || status=$?
[ $status -eq 0 ] || { cat nvim.log nvim.out 2>/dev/null; fail "nvim ended with status $status"; }
cat >nvim.expected <<EOF
filetype tabforge
syntax tabforge
group tabforge
server $stage/bin/tabforge-lsp
attached tabforge-lsp
3:11 label 'NOPE' not found.
EOF
diff -u nvim.expected nvim.out || fail "Neovim with the installed files"
echo "Vim and Neovim find the installed editor files, and Neovim the installed server"

-- The quick fixes and the format on save of tabforge-lsp in Neovim,
-- through the documented set-up (setup with format_on_save = true):
-- vim.lsp.buf.code_action on a misspelt label, the first action taken (as
-- a user picks it from the list), the buffer written without the layout;
-- a messy source written, so laid out first; a source that does not
-- compile written as it is, the server's reason shown. Each file, as
-- written, is compiled by tabforge ($TABFORGE). Writes to $OUT.
local common = dofile(os.getenv('HERE') .. '/nvim_common.lua')
local root, out, finish = common.root, common.out, common.finish
local tabforge = os.getenv('TABFORGE')

local function write(name, lines)
  local f = assert(io.open(root .. '/' .. name, 'w'))
  f:write(table.concat(lines, '\n'), '\n')
  f:close()
end
local function show(name)
  out:write(name, ':\n')
  for line in io.lines(root .. '/' .. name) do out:write('| ', line, '\n') end
end
-- Compiles name quietly: its status, then what it said, line by line,
-- the workspace written $ROOT.
local function compile(name)
  local said = vim.fn.system({ tabforge, '-q', '-f', 'a', '-new', root .. '/' .. name })
  out:write('tabforge ', name, ': status ', vim.v.shell_error, '\n')
  for line in said:gsub('\r', ''):gmatch('[^\n]+') do
    out:write('  ', (line:gsub(vim.pesc(root), '$ROOT')), '\n')
  end
end

write('fix.src', { 'table T', '  S_TEMP_MIN 1', '  A S_TEMP_MNI' })
write('messy.src', { 'table T', ' A 1', '    LONGER_NAME   "x"   # note', 'table U  C 2 E2 3' })
write('bad.src', { 'table T', ' A   NOPE' })

-- The messages the server shows.
local messages = {}
vim.lsp.handlers['window/showMessage'] = function(_, result)
  table.insert(messages, result.message)
end
-- The user picks the first of the actions offered.
vim.ui.select = function(items, _, on_choice) on_choice(items[1], 1) end

vim.cmd('filetype plugin on')
require('tabforge_lsp').setup({ cmd = { os.getenv('SERVER') }, root_dir = root, format_on_save = true })

-- Opens name and waits until the server has checked it.
local function open(name, diagnostics)
  vim.cmd('edit ' .. vim.fn.fnameescape(root .. '/' .. name))
  local buf = vim.api.nvim_get_current_buf()
  if not vim.wait(10000, function()
    return next(vim.lsp.buf_get_clients(buf)) ~= nil and (not diagnostics or #vim.diagnostic.get(buf) > 0)
  end, 20) then
    out:write('nothing came for ', name, '\n')
    return nil
  end
  return buf
end

local fix = open('fix.src', true)
if fix == nil then return finish(1) end
for _, d in ipairs(vim.diagnostic.get(fix)) do out:write('diagnostic: ', d.message, '\n') end
-- Line 3, on the misspelt label.
vim.api.nvim_win_set_cursor(0, { 3, 6 })
vim.lsp.buf.code_action()
if not vim.wait(10000, function() return vim.api.nvim_buf_get_lines(fix, 2, 3, false)[1] ~= '  A S_TEMP_MNI' end, 20) then
  out:write('no quick fix was made\n')
  return finish(1)
end
vim.cmd('noautocmd write')
show('fix.src')
compile('fix.src')

local messy = open('messy.src', false)
if messy == nil then return finish(1) end
vim.cmd('write')
show('messy.src')
compile('messy.src')

local bad = open('bad.src', true)
if bad == nil then return finish(1) end
vim.cmd('write')
vim.wait(5000, function() return #messages > 0 end, 20)
show('bad.src')
for _, m in ipairs(messages) do out:write('message: ', m, '\n') end
compile('bad.src')
finish(0)

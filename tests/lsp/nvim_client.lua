-- Neovim's own language client on tabforge-lsp: opens the file $FILE,
-- prints its file type, waits for its diagnostics, asks for a hover and a definition at the
-- label in the key sequence of line 5, and writes all three to $OUT, one
-- fact a line, lines and columns from 1.
local common = dofile(os.getenv('HERE') .. '/nvim_common.lua')
local out, finish = common.out, common.finish

-- As a user's init.lua would: the file type from editors/vim/ftdetect,
-- and the server started for it by the FileType autocommand of setup.
vim.cmd('filetype plugin on')
require('tabforge_lsp').setup({ cmd = { os.getenv('SERVER') }, root_dir = os.getenv('ROOT') })
vim.cmd('edit ' .. vim.fn.fnameescape(os.getenv('FILE')))
local buf = vim.api.nvim_get_current_buf()
out:write('filetype: ', vim.bo[buf].filetype, '\n')
if not vim.wait(10000, function() return next(vim.lsp.buf_get_clients(buf)) ~= nil end, 20) then
  out:write('the server did not start\n')
  return finish(1)
end

if not vim.wait(10000, function() return #vim.diagnostic.get(buf) > 0 end, 20) then
  out:write('no diagnostics came\n')
  return finish(1)
end
local diagnostics = vim.diagnostic.get(buf)
table.sort(diagnostics, function(a, b)
  if a.lnum ~= b.lnum then return a.lnum < b.lnum end
  if a.col ~= b.col then return a.col < b.col end
  return a.message < b.message
end)
local severity = { [1] = 'error', [2] = 'warning', [3] = 'information', [4] = 'hint' }
out:write('diagnostics:\n')
for _, d in ipairs(diagnostics) do
  out:write(string.format('%d:%d-%d %s %s\n', d.lnum + 1, d.col + 1, d.end_col + 1, severity[d.severity], d.message))
end

-- Line 5, column 23: the O of M_OPEN in "^!M_OPEN`", inside the label.
local params = { textDocument = { uri = vim.uri_from_bufnr(buf) }, position = { line = 4, character = 22 } }
local hover = vim.lsp.buf_request_sync(buf, 'textDocument/hover', params, 5000)
out:write('hover:\n')
for _, reply in pairs(hover or {}) do
  if reply.result then out:write(reply.result.contents.value, '\n') end
end

local definition = vim.lsp.buf_request_sync(buf, 'textDocument/definition', params, 5000)
out:write('definition:\n')
for _, reply in pairs(definition or {}) do
  local r = reply.result
  if r and r.uri == nil then r = r[1] end
  if r then
    out:write(string.format('%s %d:%d\n', vim.fn.fnamemodify(vim.uri_to_fname(r.uri), ':t'),
      r.range.start.line + 1, r.range.start.character + 1))
  end
end
finish(0)

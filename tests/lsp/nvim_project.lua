-- The colleague's project in Neovim through the documented set-up (the
-- runtime path and require('tabforge_lsp').setup, the workspace folder found
-- by its .git): main.src includes its keys as INC\\KEYS.INC, the file
-- inc/keys.inc, which uses the labels of main.src. Writes to $OUT, lines and
-- columns from 1: the errors of main.src, a hover and a definition on the
-- label K_QUIT that the include defines, then, with inc/keys.inc open, its
-- errors and its outline.
local common = dofile(os.getenv('HERE') .. '/nvim_common.lua')
local root, out, finish = common.root, common.out, common.finish
local function write(name, text)
  local f = assert(io.open(root .. '/' .. name, 'w'))
  f:write(text)
  f:close()
end

vim.fn.mkdir(root .. '/.git', 'p')
vim.fn.mkdir(root .. '/inc', 'p')
write('main.src', table.concat({
  '# The menu, its keys from the colleague\'s include, and the help line',
  '# that names the quit key.',
  'table MENU',
  '  M_OPEN   "Open"',
  '  M_QUIT   "Quit"',
  'include "INC\\\\KEYS.INC"',
  'table HELP',
  '  H_QUIT   K_QUIT',
  ''}, '\n'))
write('inc/keys.inc', table.concat({
  'table KEYS',
  '  K_OPEN   key "^!M_OPEN`"',
  '  K_QUIT   key "^!M_QUIT`"',
  ''}, '\n'))

-- The diagnostics published for each document, also when there are none.
local published = {}
local default = vim.lsp.handlers['textDocument/publishDiagnostics']
vim.lsp.handlers['textDocument/publishDiagnostics'] = function(err, result, ctx, config)
  published[vim.uri_to_fname(result.uri)] = true
  return default(err, result, ctx, config)
end

vim.cmd('filetype plugin on')
require('tabforge_lsp').setup({ cmd = { os.getenv('SERVER') } })

-- Opens name and waits for its diagnostics; its buffer, or nil.
local function open(name)
  local file = root .. '/' .. name
  vim.cmd('edit ' .. vim.fn.fnameescape(file))
  local buf = vim.api.nvim_get_current_buf()
  if not vim.wait(10000, function() return published[file] end, 20) then
    out:write('no diagnostics came for ', name, '\n')
    return nil
  end
  return buf
end

local function errors(buf, name)
  local n = 0
  for _, d in ipairs(vim.diagnostic.get(buf)) do
    if d.severity == vim.diagnostic.severity.ERROR then
      n = n + 1
      out:write(name, ' ', d.lnum + 1, ':', d.col + 1, ' ', d.message, '\n')
    end
  end
  out:write(name, ': ', n, ' errors\n')
end

local main = open('main.src')
if main == nil then return finish(1) end
errors(main, 'main.src')

-- Line 8, column 14: the Q of K_QUIT, the value of H_QUIT.
local params = { textDocument = { uri = vim.uri_from_bufnr(main) }, position = { line = 7, character = 13 } }
out:write('hover:\n')
for _, reply in pairs(vim.lsp.buf_request_sync(main, 'textDocument/hover', params, 5000) or {}) do
  if reply.result then out:write(reply.result.contents.value, '\n') end
end
out:write('definition:\n')
for _, reply in pairs(vim.lsp.buf_request_sync(main, 'textDocument/definition', params, 5000) or {}) do
  local r = reply.result
  if r and r.uri == nil then r = r[1] end
  if r then
    local path = vim.uri_to_fname(r.uri):sub(#root + 2)
    out:write(string.format('%s %d:%d\n', path, r.range.start.line + 1, r.range.start.character + 1))
  end
end

local keys = open('inc/keys.inc')
if keys == nil then return finish(1) end
errors(keys, 'inc/keys.inc')
out:write('outline:\n')
local symbols = { textDocument = { uri = vim.uri_from_bufnr(keys) } }
for _, reply in pairs(vim.lsp.buf_request_sync(keys, 'textDocument/documentSymbol', symbols, 5000) or {}) do
  for _, s in ipairs(reply.result or {}) do
    out:write(s.name, ' ', s.detail or '', '\n')
    for _, c in ipairs(s.children or {}) do out:write('  ', c.name, ' ', c.detail or '', '\n') end
  end
end
local clients = 0
for _ in pairs(vim.lsp.get_active_clients()) do clients = clients + 1 end
out:write('servers: ', clients, '\n')
finish(0)

-- The features of tabforge-lsp in Neovim through the documented set-up:
-- the inlay hints and semantic tokens that the client asks for itself
-- where it can (inlay hints from Neovim 0.10, semantic tokens from 0.9),
-- else by a request of the buffer's client; the folding ranges and the
-- highlights of a label by request. Writes them to $OUT, lines and columns
-- from 1.
local common = dofile(os.getenv('HERE') .. '/nvim_common.lua')
local root, out, finish = common.root, common.out, common.finish

local file = root .. '/models.src'
local f = assert(io.open(file, 'w'))
f:write(table.concat({
  '# Two models, a and b:',
  '# the wide entry differs,',
  '# the key uses the menu.',
  'table MENU',
  '  M_OPEN "Open"',
  '  M_WIDE _a 40',
  '         _b 300',
  '  M_KEY key "^!M_OPEN`"',
  ''}, '\n'))
f:close()

vim.cmd('filetype plugin on')
require('tabforge_lsp').setup({ cmd = { os.getenv('SERVER') }, root_dir = root, inlay_hints = true })
vim.cmd('edit ' .. vim.fn.fnameescape(file))
local buf = vim.api.nvim_get_current_buf()
local client
if not vim.wait(10000, function()
  for _, c in pairs(vim.lsp.buf_get_clients(buf)) do client = c end
  return client ~= nil and (client.server_capabilities or {}).semanticTokensProvider ~= nil
end, 20) then
  out:write('the server did not start\n')
  return finish(1)
end
local document = { textDocument = { uri = vim.uri_from_bufnr(buf) } }
local function request(method, params)
  for _, reply in pairs(vim.lsp.buf_request_sync(buf, method, params, 5000) or {}) do
    if reply.result then return reply.result end
  end
  return nil
end

-- The inlay hints, as the client holds them or as the server answers.
local hints = {}
if vim.lsp.inlay_hint and vim.lsp.inlay_hint.get then
  vim.wait(10000, function()
    hints = {}
    for _, h in ipairs(vim.lsp.inlay_hint.get({ bufnr = buf })) do table.insert(hints, h.inlay_hint) end
    return #hints > 0
  end, 20)
else
  local lines = vim.api.nvim_buf_line_count(buf)
  hints = request('textDocument/inlayHint', {
    textDocument = document.textDocument,
    range = { start = { line = 0, character = 0 }, ['end'] = { line = lines, character = 0 } },
  }) or {}
end
table.sort(hints, function(a, b)
  if a.position.line ~= b.position.line then return a.position.line < b.position.line end
  return a.position.character < b.position.character
end)
out:write('inlay hints:\n')
for _, h in ipairs(hints) do
  local label = type(h.label) == 'string' and h.label or h.label[1].value
  out:write(string.format('%d:%d %s\n', h.position.line + 1, h.position.character + 1, label))
end

-- The semantic tokens: line:column length type modifiers.
local legend = client.server_capabilities.semanticTokensProvider.legend
local found = {}
if vim.lsp.semantic_tokens and vim.lsp.semantic_tokens.get_at_pos then
  local lines = vim.api.nvim_buf_get_lines(buf, 0, -1, false)
  vim.wait(10000, function() return #(vim.lsp.semantic_tokens.get_at_pos(buf, 0, 0) or {}) > 0 end, 20)
  for row, text in ipairs(lines) do
    for col = 0, #text - 1 do
      for _, t in ipairs(vim.lsp.semantic_tokens.get_at_pos(buf, row - 1, col) or {}) do
        local mods = {}
        for m, on in pairs(t.modifiers or {}) do if on then table.insert(mods, m) end end
        table.sort(mods)
        found[string.format('%d:%d', t.line + 1, t.start_col + 1)] = { t.line, t.start_col, t.end_col - t.start_col,
          t.type, table.concat(mods, ',') }
      end
    end
  end
else
  local data = (request('textDocument/semanticTokens/full', document) or {}).data or {}
  local line, col = 0, 0
  for i = 1, #data, 5 do
    line = line + data[i]
    col = (data[i] == 0) and col + data[i + 1] or data[i + 1]
    local mods = {}
    for bit, m in ipairs(legend.tokenModifiers) do
      if math.floor(data[i + 4] / 2 ^ (bit - 1)) % 2 == 1 then table.insert(mods, m) end
    end
    table.sort(mods)
    found[string.format('%d:%d', line + 1, col + 1)] = { line, col, data[i + 2], legend.tokenTypes[data[i + 3] + 1],
      table.concat(mods, ',') }
  end
end
local tokens = {}
for _, t in pairs(found) do table.insert(tokens, t) end
table.sort(tokens, function(a, b) return a[1] < b[1] or (a[1] == b[1] and a[2] < b[2]) end)
out:write('semantic tokens:\n')
for _, t in ipairs(tokens) do
  out:write(string.format('%d:%d %d %s%s\n', t[1] + 1, t[2] + 1, t[3], t[4], t[5] ~= '' and (' ' .. t[5]) or ''))
end

out:write('folding:\n')
for _, r in ipairs(request('textDocument/foldingRange', document) or {}) do
  out:write(string.format('%d-%d%s\n', r.startLine + 1, r.endLine + 1, r.kind and (' ' .. r.kind) or ''))
end

-- Line 5, column 4: the _ of M_OPEN, where it is defined.
out:write('highlights of M_OPEN:\n')
local at = { textDocument = document.textDocument, position = { line = 4, character = 3 } }
local kinds = { [1] = 'text', [2] = 'read', [3] = 'write' }
for _, h in ipairs(request('textDocument/documentHighlight', at) or {}) do
  out:write(string.format('%d:%d-%d %s\n', h.range.start.line + 1, h.range.start.character + 1,
    h.range['end'].character + 1, kinds[h.kind]))
end
finish(0)

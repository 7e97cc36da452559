-- Starts tabforge-lsp through Neovim's own client for every buffer of file
-- type tabforge, one server per workspace folder (the nearest directory
-- above the file that holds a .git, else the file's directory).
--
--   require('tabforge_lsp').setup({ cmd = { 'tabforge-lsp' }, settings = { warn = true },
--                                   inlay_hints = true, format_on_save = true })
--
-- Works with Neovim 0.7 and later (vim.lsp.start_client and
-- vim.lsp.buf_attach_client). format_on_save = true lays each buffer out
-- through the server (tabforge -format's layout, proven) before it is
-- written; a source the layout refuses is written as it is, and the
-- server says why. With Neovim 0.10 and later, inlay_hints = true
-- shows the inlay hints in each buffer attached; from 0.9 on the semantic
-- tokens colour the buffer by themselves, the server's own two types
-- (escape, glyphRow) linked to the groups of escapes and strings unless
-- the colour scheme sets them.
local M = {}

local clients = {}  -- client id by workspace folder
local attached = {}  -- client id by buffer

-- How long a write waits for the layout, in milliseconds.
local FORMAT_TIMEOUT = 5000

local function root_of(file)
  local dir = vim.fn.fnamemodify(file, ':p:h')
  local found = vim.fn.finddir('.git', dir .. ';')
  if found ~= '' then
    return vim.fn.fnamemodify(found, ':p:h:h')
  end
  return dir
end

-- Attaches the buffer to the server of its workspace folder, starting it
-- when it is not running.
function M.attach(bufnr, opts)
  local root = opts.root_dir or root_of(vim.api.nvim_buf_get_name(bufnr))
  local id = clients[root]
  if id == nil or vim.lsp.get_client_by_id(id) == nil then
    -- No settings go as an empty object: an empty Lua table would be sent
    -- as an empty list, which the server refuses as settings.
    local settings = opts.settings
    if settings == nil or next(settings) == nil then settings = vim.empty_dict() end
    id = vim.lsp.start_client({
      name = 'tabforge-lsp',
      cmd = opts.cmd or { 'tabforge-lsp' },
      root_dir = root,
      workspace_folders = { { uri = vim.uri_from_fname(root), name = root } },
      init_options = settings,
      settings = { tabforge = settings },
      on_attach = opts.on_attach,
    })
    clients[root] = id
  end
  if id ~= nil then
    vim.lsp.buf_attach_client(bufnr, id)
    attached[bufnr] = id
    if opts.inlay_hints and vim.lsp.inlay_hint and vim.lsp.inlay_hint.enable then
      vim.lsp.inlay_hint.enable(true, { bufnr = bufnr })
    end
    if opts.format_on_save then
      local group = vim.api.nvim_create_augroup('tabforge_lsp_format_' .. bufnr, { clear = true })
      vim.api.nvim_create_autocmd('BufWritePre', {
        group = group,
        buffer = bufnr,
        callback = function() M.format(bufnr) end,
      })
    end
  end
  return id
end

-- Lays the buffer out through its server and waits for the edit
-- (textDocument/formatting); nothing changes when the server has none.
function M.format(bufnr)
  bufnr = (bufnr == nil or bufnr == 0) and vim.api.nvim_get_current_buf() or bufnr
  local id = attached[bufnr]
  local client = id and vim.lsp.get_client_by_id(id)
  if client == nil then return end
  if vim.lsp.buf.format then
    vim.lsp.buf.format({ bufnr = bufnr, id = id, async = false, timeout_ms = FORMAT_TIMEOUT })
    return
  end
  -- Neovim 0.7: the request by hand, for this buffer (formatting_sync
  -- takes the current one).
  local params = {
    textDocument = { uri = vim.uri_from_bufnr(bufnr) },
    options = { tabSize = vim.bo[bufnr].shiftwidth, insertSpaces = vim.bo[bufnr].expandtab },
  }
  local reply = client.request_sync('textDocument/formatting', params, FORMAT_TIMEOUT, bufnr)
  if reply and reply.result then
    vim.lsp.util.apply_text_edits(reply.result, bufnr, client.offset_encoding or 'utf-16')
  end
end

-- Starts the server for the buffers of file type tabforge from now on.
function M.setup(opts)
  opts = opts or {}
  if vim.fn.has('nvim-0.9') == 1 then
    vim.api.nvim_set_hl(0, '@lsp.type.escape.tabforge', { link = '@string.escape', default = true })
    vim.api.nvim_set_hl(0, '@lsp.type.glyphRow.tabforge', { link = '@string.special', default = true })
  end
  vim.api.nvim_create_autocmd('FileType', {
    pattern = 'tabforge',
    callback = function(args) M.attach(args.buf, opts) end,
  })
end

return M

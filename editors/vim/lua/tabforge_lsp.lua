-- Starts tabforge-lsp through Neovim's own client for every buffer of file
-- type tabforge, one server per workspace folder (the nearest directory
-- above the file that holds a .git, else the file's directory).
--
--   require('tabforge_lsp').setup({ cmd = { 'tabforge-lsp' }, settings = { warn = true },
--                                   inlay_hints = true })
--
-- Works with Neovim 0.7 and later (vim.lsp.start_client and
-- vim.lsp.buf_attach_client). With Neovim 0.10 and later, inlay_hints = true
-- shows the inlay hints in each buffer attached; from 0.9 on the semantic
-- tokens colour the buffer by themselves, the server's own two types
-- (escape, glyphRow) linked to the groups of escapes and strings unless
-- the colour scheme sets them.
local M = {}

local clients = {}  -- client id by workspace folder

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
    id = vim.lsp.start_client({
      name = 'tabforge-lsp',
      cmd = opts.cmd or { 'tabforge-lsp' },
      root_dir = root,
      workspace_folders = { { uri = vim.uri_from_fname(root), name = root } },
      init_options = opts.settings or {},
      settings = { tabforge = opts.settings or {} },
      on_attach = opts.on_attach,
    })
    clients[root] = id
  end
  if id ~= nil then
    vim.lsp.buf_attach_client(bufnr, id)
    if opts.inlay_hints and vim.lsp.inlay_hint and vim.lsp.inlay_hint.enable then
      vim.lsp.inlay_hint.enable(true, { bufnr = bufnr })
    end
  end
  return id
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

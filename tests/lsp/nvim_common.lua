-- What the Neovim tests of the server share: the client's log off, the
-- workspace $ROOT, the output file $OUT and the end of the run (status 0
-- when all went as it should, else 1).
local M = {}
pcall(vim.lsp.set_log_level, vim.lsp.log_levels.OFF or 'error')
M.root = os.getenv('ROOT')
M.out = assert(io.open(os.getenv('OUT'), 'w'))
function M.finish(code)
  M.out:close()
  vim.cmd((code == 0) and 'qa!' or 'cq!')
end
return M

-- Which files the file-type detection of editors/vim claims for tabforge:
-- .src and .inc in any letter case, unless the file begins as an assembler
-- include does (%define, or a ; comment, on its first line that is not
-- blank). Writes each file's name and "tabforge" or "other" to $OUT.
local root = os.getenv('ROOT')
local out = assert(io.open(os.getenv('OUT'), 'w'))
local files = {
  { 'keys.inc', 'table KEYS\n  K_QUIT key "^Q"\n' },
  { 'comment.inc', '# the keys\ntable KEYS\n' },
  { 'defines.inc', '%define KEY_QUIT 17\n' },
  { 'comment_asm.inc', '; the keys of the assembler\nKEY_QUIT equ 17\n' },
  { 'later.inc', '\n   \n  ; after blank lines\n' },
  { 'defines.src', '%define X 1\n' },
  { 'MAIN.SRC', 'table MENU\n' },
  { 'KEYS.INC', 'table KEYS\n' },
  { 'Mixed.Src', 'table MENU\n' },
  { 'percent.inc', '%d is not a define\n' },
  { 'notes.txt', 'table MENU\n' },
  { 'new.inc', nil },
}
vim.cmd('filetype plugin on')
for _, f in ipairs(files) do
  local path = root .. '/' .. f[1]
  if f[2] then
    local h = assert(io.open(path, 'w'))
    h:write(f[2])
    h:close()
  end
  vim.cmd('edit ' .. vim.fn.fnameescape(path))
  out:write(f[1], ' ', vim.bo.filetype == 'tabforge' and 'tabforge' or 'other', '\n')
end
out:close()
vim.cmd('qa!')

" tabforge resource sources: the extensions of the examples and the docs, in
" any letter case, and only when the file does not begin as an assembler
" include does (%define, or a ; comment, on its first line that is not
" blank): such a file keeps the file type that Vim's own detection gives it.
" A resource source begins with a statement or a # comment.
function! s:TabforgeDetect() abort
  let l:last = min([line('$'), 100])
  let l:n = 1
  while l:n <= l:last && getline(l:n) =~# '^\s*$'
    let l:n += 1
  endwhile
  if l:n <= l:last && getline(l:n) =~# '^\s*\(%define\>\|;\)'
    return
  endif
  set filetype=tabforge
endfunction

autocmd BufRead,BufNewFile *.[sS][rR][cC],*.[iI][nN][cC] call s:TabforgeDetect()

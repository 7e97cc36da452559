" Vim compiler file for tabforge: the messages of -diagnostics gnu, as a
" build with make or ninja prints them, in the quickfix list, one entry for
" each error, warning and note, with its type (e, w or n). The source line
" and the caret line under each message, the lines of
" -diagnostics-parseable-fixits and the rest of the build's output are
" left out; "tabforge: error: ..." is an entry without a place.
"
"   :compiler tabforge
"   :make
"
" 'makeprg' stays as it is: the build that runs tabforge with
" -diagnostics gnu (the CMake function and examples/make do) is what :make
" runs.
if exists('current_compiler')
  finish
endif
let current_compiler = 'tabforge'

if exists(':CompilerSet') != 2
  command -nargs=* CompilerSet setlocal <args>
endif

let s:cpo_save = &cpo
set cpo&vim

" In order: the excerpt's source line (" 12 | ...") and caret line
" ("    | ^~~"), the fix-it lines, the messages with a place and without
" one, make's changes of directory, and everything else, left out.
CompilerSet errorformat=
      \%-G\ %#%\\d%\\+\ \|%.%#,
      \%-G\ %#\|%.%#,
      \%-Gfix-it:%.%#,
      \%f:%l:%c:\ %trror:\ %m,
      \%f:%l:%c:\ %tarning:\ %m,
      \%f:%l:%c:\ %tote:\ %m,
      \tabforge:\ %trror:\ %m,
      \tabforge:\ %tarning:\ %m,
      \tabforge:\ %tote:\ %m,
      \%D%*\\a[%*\\d]:\ Entering\ directory\ %*[`']%f',
      \%X%*\\a[%*\\d]:\ Leaving\ directory\ %*[`']%f',
      \%D%*\\a:\ Entering\ directory\ %*[`']%f',
      \%X%*\\a:\ Leaving\ directory\ %*[`']%f',
      \%-G%.%#

let &cpo = s:cpo_save
unlet s:cpo_save

" Vim syntax file for tabforge resource sources: statements, labels,
" values, skip selectors, quoted strings with backslash and caret escapes,
" and comments.
if exists('b:current_syntax')
  finish
endif

syn case match

" A token ends at white space, a comma or a quote.
syn match tabforgeLabel     /\%(^\|[[:space:],]\)\@<=[A-Za-z][A-Za-z0-9_]*\%([[:space:],]\|$\)\@=/
syn match tabforgeEntry     /^\s*\zs\%(-\|[A-Za-z][A-Za-z0-9_]*\)\ze\%(\s\|,\|$\)/
syn match tabforgeNumber    /\%(^\|[[:space:],]\)\@<=[-+]\=[0-9][0-9A-Fa-fxX]*[HhBbOoQqDdKk.]\=\%([[:space:],]\|$\)\@=/
syn match tabforgeSelector  /\%(^\|[[:space:],]\)\@<=[_?!][a-z*]*\%([[:space:],]\|$\)\@=/
syn match tabforgeListEnd   /\%(^\|[[:space:],]\)\@<=\.\%([[:space:],]\|$\)\@=/
syn match tabforgeSeparator /,/
syn match tabforgeStatement /\%(^\|[[:space:],]\)\@<=\%(glyph\|include\)\%([[:space:],]\|$\)\@=/
syn match tabforgeValueWord /\%(^\|[[:space:],]\)\@<=\%(key\|list8\|list16\|\c\%(fontmap\)\)\%([[:space:],]\|$\)\@=/
syn match tabforgeTable     /\%(^\|[[:space:],]\)\@<=\%(table\|menu\)\%([[:space:],]\|$\)\@=/ nextgroup=tabforgeTableName skipwhite
syn match tabforgeTableName /\%(-\|[^[:space:],"'#]\+\)/ contained

syn match tabforgeBackslash /\\\%([xX]\x\{0,2}\|[0-7]\{1,3}\|.\|$\)/ contained
syn match tabforgeCaret     /\^\%([$%&:=@[\]\\^_A-Z]\|[0-9]\+\|[/?][^"']\{2}\|![^`"']*`\=\)/ contained
syn region tabforgeString start=/"/ end=/"/ contains=tabforgeBackslash,tabforgeCaret
syn region tabforgeString start=/'/ end=/'/ contains=tabforgeBackslash,tabforgeCaret

syn match tabforgeComment /\%(^\|[[:space:],]\)\@<=#.*$/ contains=@Spell

hi def link tabforgeComment   Comment
hi def link tabforgeString    String
hi def link tabforgeBackslash SpecialChar
hi def link tabforgeCaret     SpecialChar
hi def link tabforgeTable     Statement
hi def link tabforgeStatement Statement
hi def link tabforgeTableName Type
hi def link tabforgeEntry     Identifier
hi def link tabforgeLabel     Constant
hi def link tabforgeValueWord Keyword
hi def link tabforgeSelector  Operator
hi def link tabforgeNumber    Number
hi def link tabforgeListEnd   Delimiter
hi def link tabforgeSeparator Delimiter

let b:current_syntax = 'tabforge'

" tabforge resource sources: the extensions of the examples and the docs.
autocmd BufRead,BufNewFile *.src,*.inc set filetype=tabforge

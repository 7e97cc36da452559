# The editor support of editors/, installed where the editors look for it
# without a setting of the user's:
# - Vim's files (ftdetect, ftplugin, syntax, compiler: the whole of
#   editors/vim but the Lua module) under share/vim/vimfiles, which
#   Debian's Vim has on its runtime path;
# - the same files and the Lua module tabforge_lsp, which starts the
#   server, under share/nvim/site, which Neovim has on its runtime path
#   through XDG_DATA_DIRS;
# - the VS Code extension, under share/tabforge-tools, when npm was found
#   and the target vsix (cmake/vsix.cmake) has built it.
# The directories are installed whole, so a file added under editors/vim
# is installed with the others.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/editors/vim/
  DESTINATION ${CMAKE_INSTALL_DATADIR}/vim/vimfiles
  PATTERN lua EXCLUDE)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/editors/vim/
  DESTINATION ${CMAKE_INSTALL_DATADIR}/nvim/site)

if(TARGET vsix)
  install(FILES ${TOOLS_VSIX} DESTINATION ${CMAKE_INSTALL_DATADIR}/tabforge-tools OPTIONAL)
  install(CODE "
if(NOT EXISTS \"${TOOLS_VSIX}\")
  message(STATUS \"The VS Code extension is not installed: it was not built \"
                 \"(cmake --build ${CMAKE_BINARY_DIR} --target vsix builds it)\")
endif()
")
endif()

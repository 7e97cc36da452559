# Files installed in a form other than their source's, as Debian has them:
# the manual pages and the changelog gzipped, and the README with its links
# to the documents installed beside it (TOOLS_DOCS) pointing there, since
# the repository's docs/ folder is not installed as such. They are written
# into the build directory when the project is installed (cmake --install,
# cpack) and then installed like any other file.
find_program(TOOLS_GZIP gzip REQUIRED)
set(tools_installed_docs ${CMAKE_BINARY_DIR}/installed-docs)
install(CODE "
set(tools_docs_gzip \"${TOOLS_GZIP}\")
set(tools_docs_out \"${tools_installed_docs}\")
set(tools_docs_man_pages \"${TOOLS_MAN_PAGES}\")
set(tools_docs_changelog \"${TOOLS_CHANGELOG}\")
set(tools_docs_readme \"${CMAKE_SOURCE_DIR}/README.md\")
set(tools_docs_beside \"${TOOLS_DOCS}\")
include(\"${CMAKE_CURRENT_LIST_DIR}/make_installed_docs.cmake\")
")
foreach(page IN LISTS TOOLS_MAN_PAGES)
  get_filename_component(name ${page} NAME)
  install(FILES ${tools_installed_docs}/${name}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
install(FILES ${tools_installed_docs}/README.md ${tools_installed_docs}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

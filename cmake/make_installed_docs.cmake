# Run by the installation (cmake/installed_docs.cmake sets the inputs):
# writes into tools_docs_out the gzipped manual pages and changelog, and the
# README whose links to the documents installed beside it point there.
file(MAKE_DIRECTORY "${tools_docs_out}")

# At most compression and no name or time in the header, as Debian's own
# tools gzip documentation: the same source always gives the same bytes.
function(tools_docs_gzip_file source target)
  execute_process(COMMAND "${tools_docs_gzip}" -9 -n -c
    INPUT_FILE "${source}" OUTPUT_FILE "${target}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip of ${source} failed: ${status}")
  endif()
endfunction()
foreach(page IN LISTS tools_docs_man_pages)
  get_filename_component(name "${page}" NAME)
  tools_docs_gzip_file("${page}" "${tools_docs_out}/${name}.gz")
endforeach()
tools_docs_gzip_file("${tools_docs_changelog}" "${tools_docs_out}/changelog.gz")

# A link ](docs/exm.md) or ](docs/exm.md#anchor) becomes ](exm.md...), and
# a link text that is the path, [docs/exm.md], becomes [exm.md]; other links
# stay as they are.
file(READ "${tools_docs_readme}" readme)
foreach(doc IN LISTS tools_docs_beside)
  get_filename_component(name "${doc}" NAME)
  string(REGEX REPLACE "([][.*+?^$()|\\\\])" "\\\\\\1" doc_pattern "${doc}")
  string(REGEX REPLACE "\\[${doc_pattern}\\]\\(" "[${name}](" readme "${readme}")
  string(REGEX REPLACE "\\]\\(${doc_pattern}([)#])" "](${name}\\1" readme "${readme}")
endforeach()
file(WRITE "${tools_docs_out}/README.md" "${readme}")

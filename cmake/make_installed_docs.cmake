# Run by the installation (cmake/installed_docs.cmake sets the inputs):
# writes into tools_docs_out the gzipped manual pages and changelog, and the
# README whose links to the documents installed beside it point there.
# Installations from one build directory may run at once (the tests do), so
# each file is written under a name of this run's own and then renamed into
# place: an installation never copies a file that another is still writing.
file(MAKE_DIRECTORY "${tools_docs_out}")
string(RANDOM LENGTH 12 tools_docs_run)

# At most compression and no name or time in the header, as Debian's own
# tools gzip documentation: the same source always gives the same bytes.
function(tools_docs_gzip_file source target)
  execute_process(COMMAND "${tools_docs_gzip}" -9 -n -c
    INPUT_FILE "${source}" OUTPUT_FILE "${target}.${tools_docs_run}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    file(REMOVE "${target}.${tools_docs_run}")
    message(FATAL_ERROR "gzip of ${source} failed: ${status}")
  endif()
  file(RENAME "${target}.${tools_docs_run}" "${target}")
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
file(WRITE "${tools_docs_out}/README.md.${tools_docs_run}" "${readme}")
file(RENAME "${tools_docs_out}/README.md.${tools_docs_run}" "${tools_docs_out}/README.md")

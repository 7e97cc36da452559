# tabforge_add_resources: compiles a resource source with tabforge as part
# of a build.
#
#   tabforge_add_resources(<name> SOURCE <src> FOR <config>
#     [OUTPUT_DIR <dir>] [INCLUDE_DIRS <dir>...] [CODEPAGE <cp>]
#     [LANGUAGE <lang>] [CHARSET <name>] [HEADER <file to verify> | NEW_HEADER]
#     [LENIENT] [STRICT] [VERBOSE])
#
# adds a custom command that writes <dir>/<stem>.ri (and <dir>/<stem>.h with
# NEW_HEADER), where <stem> is the source's name without its extension and
# <dir> is OUTPUT_DIR, by default ${CMAKE_CURRENT_BINARY_DIR}/<name>, and a
# target <name>, built by default, that runs it. The command reads the
# dependency file that tabforge writes with -deps, so that a change of any
# include file compiles again, and it uses -ifchanged, so that a header file
# whose lines stay the same keeps its time and nothing that includes it is
# compiled again. Without NEW_HEADER the labels are checked against HEADER,
# by default <src> with the extension .h. CHARSET gives -charset: the strings
# of sources written in UTF-8 are stored in the code page <name>.
#
# The compile warns of the mistakes the language lets pass (-warn) and
# fails on any warning (-strict); LENIENT leaves both out, and STRICT then
# gives -strict alone. Its messages have the shape of the C compiler's
# (-diagnostics gnu), FILE:LINE:COL: error: TEXT with the whole name of the
# file, so that IDEs and the build log link to the place. It prints no
# summary line (-q), so that a build that goes well prints nothing of the
# compile; VERBOSE brings the summary line back.
#
# Under make, where the header is a byproduct, a step before each build
# (target <name>_header_check) removes the resource file when the header
# is missing, so that the compile makes both again.
#
# The paths are given back in <name>_RESOURCE_FILE, <name>_HEADER_FILE (the
# header written or checked), <name>_HEADER_DIR (its directory, for
# target_include_directories) and <name>_DEPFILE.
#
# The command runs in the output directory and is given every file by its
# whole name, the source included: an include file is then found beside the
# source (or in an INCLUDE_DIRS directory) and named in full, in the
# dependency file and in every message.

# Run as a script (cmake -P) before each build under make: a resource
# file whose header is missing is removed, so that the compile makes both
# again. Ninja needs no such step, as the header is an output there.
if(CMAKE_SCRIPT_MODE_FILE AND DEFINED TABFORGE_HEADER)
  if(NOT EXISTS "${TABFORGE_HEADER}")
    file(REMOVE "${TABFORGE_RESOURCE}")
  endif()
  return()
endif()
set(_tabforge_resources_script "${CMAKE_CURRENT_LIST_FILE}")

# Recorded with the function and used whenever it is called: the paths in
# a dependency file are taken relative to the command's working directory.
cmake_policy(PUSH)
cmake_policy(VERSION 3.20...3.25)

function(tabforge_add_resources name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "NEW_HEADER;STRICT;LENIENT;VERBOSE"
    "SOURCE;FOR;OUTPUT_DIR;CODEPAGE;LANGUAGE;CHARSET;HEADER" "INCLUDE_DIRS")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "tabforge_add_resources(${name}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT arg_SOURCE OR NOT arg_FOR)
    message(FATAL_ERROR "tabforge_add_resources(${name}): SOURCE and FOR are required")
  endif()
  if(arg_NEW_HEADER AND arg_HEADER)
    message(FATAL_ERROR "tabforge_add_resources(${name}): HEADER and NEW_HEADER exclude each other")
  endif()

  get_filename_component(source "${arg_SOURCE}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  get_filename_component(source_dir "${source}" DIRECTORY)
  get_filename_component(source_file "${source}" NAME)
  get_filename_component(stem "${source}" NAME_WLE)
  if(arg_OUTPUT_DIR)
    get_filename_component(out_dir "${arg_OUTPUT_DIR}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
  else()
    set(out_dir "${CMAKE_CURRENT_BINARY_DIR}/${name}")
  endif()
  file(MAKE_DIRECTORY "${out_dir}")

  set(resource_file "${out_dir}/${stem}.ri")
  set(depfile "${out_dir}/${stem}.d")
  if(arg_NEW_HEADER)
    set(header_file "${out_dir}/${stem}.h")
  elseif(arg_HEADER)
    get_filename_component(header_file "${arg_HEADER}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  else()
    set(header_file "${source_dir}/${stem}.h")
  endif()
  get_filename_component(header_dir "${header_file}" DIRECTORY)

  # The dependency file names the targets as given, and CMake reads a
  # relative name there from its build directory: whole names it is.
  set(args -diagnostics gnu -f "${arg_FOR}" -ifchanged -deps "${depfile}" -o "${resource_file}"
    -h "${header_file}")
  set(outputs "${resource_file}")
  set(depends "${source}")
  # Under make, CMake touches every output but the first after the command,
  # which would undo -ifchanged for the header: there it is a byproduct.
  set(byproducts "")
  if(arg_NEW_HEADER)
    list(APPEND args -new)
    if(CMAKE_GENERATOR MATCHES "Ninja")
      list(APPEND outputs "${header_file}")
    else()
      list(APPEND byproducts "${header_file}")
    endif()
  else()
    list(APPEND depends "${header_file}")
  endif()
  if(DEFINED arg_CODEPAGE)
    list(APPEND args -c "${arg_CODEPAGE}")
  endif()
  if(DEFINED arg_LANGUAGE)
    list(APPEND args -l "${arg_LANGUAGE}")
  endif()
  if(DEFINED arg_CHARSET)
    list(APPEND args -charset "${arg_CHARSET}")
  endif()
  if(NOT arg_LENIENT)
    list(APPEND args -strict -warn)
  elseif(arg_STRICT)
    list(APPEND args -strict)
  endif()
  if(NOT arg_VERBOSE)
    list(APPEND args -q)
  endif()
  foreach(dir IN LISTS arg_INCLUDE_DIRS)
    get_filename_component(dir "${dir}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND args -i "${dir}")
  endforeach()

  # Ninja takes an output that kept its time as up to date (restat); make
  # would compile again at every build, so under make the resource file is
  # touched after the compile. The header keeps its time under both, so
  # what includes it is compiled again only when its lines changed.
  set(touch "")
  if(NOT CMAKE_GENERATOR MATCHES "Ninja")
    set(touch COMMAND "${CMAKE_COMMAND}" -E touch "${resource_file}")
  endif()

  add_custom_command(
    OUTPUT ${outputs}
    BYPRODUCTS ${byproducts}
    COMMAND tabforge-tools::tabforge ${args} "${source}"
    ${touch}
    DEPENDS ${depends}
    DEPFILE "${depfile}"
    WORKING_DIRECTORY "${out_dir}"
    COMMENT "Compiling resources ${name}: ${source_file} for ${arg_FOR}"
    VERBATIM)
  add_custom_target(${name} ALL DEPENDS ${outputs})
  # Under make the header is no output, so make would not make it again
  # when it is deleted: a step before the target removes the resource file
  # then, and the compile runs.
  if(arg_NEW_HEADER AND NOT CMAKE_GENERATOR MATCHES "Ninja")
    add_custom_target(${name}_header_check
      COMMAND "${CMAKE_COMMAND}" "-DTABFORGE_HEADER=${header_file}" "-DTABFORGE_RESOURCE=${resource_file}"
        -P "${_tabforge_resources_script}"
      VERBATIM)
    add_dependencies(${name} ${name}_header_check)
  endif()

  set(${name}_RESOURCE_FILE "${resource_file}" PARENT_SCOPE)
  set(${name}_HEADER_FILE "${header_file}" PARENT_SCOPE)
  set(${name}_HEADER_DIR "${header_dir}" PARENT_SCOPE)
  set(${name}_DEPFILE "${depfile}" PARENT_SCOPE)
endfunction()

cmake_policy(POP)

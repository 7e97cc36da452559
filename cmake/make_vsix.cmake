# Run by the target vsix (cmake/editors.cmake sets the inputs): builds the
# VS Code extension in tools_vscode_work, a copy of editors/vscode in the
# build directory, so that the source tree stays as it is: npm ci installs
# the packages that package-lock.json pins (their install scripts are not
# run: esbuild's binary comes in a package of its own), then vsce bundles
# the client into one file with esbuild and packages the extension. The
# .vsix is written under a name of its own and renamed into tools_vsix, so
# that an installation never copies a half-written one.
#   tools_npm            the npm program
#   tools_vscode_source  editors/vscode
#   tools_vscode_work    the build's copy
#   tools_vsix           the .vsix to write
# An old .vsix goes first: a build that fails leaves none to be installed.
file(REMOVE "${tools_vsix}")
file(REMOVE_RECURSE "${tools_vscode_work}")
file(COPY "${tools_vscode_source}/" DESTINATION "${tools_vscode_work}"
  PATTERN node_modules EXCLUDE PATTERN dist EXCLUDE PATTERN *.vsix EXCLUDE)
# npm's scratch files stay in the build tree, out of TMPDIR.
file(MAKE_DIRECTORY "${tools_vscode_work}/tmp")
set(ENV{TMPDIR} "${tools_vscode_work}/tmp")

# Packages in npm's cache are taken from there without asking the
# registry, and a request to the registry has a minute and one retry:
# without the registry, npm gives up soon rather than hanging on.
set(log "${tools_vscode_work}/npm.log")
execute_process(
  COMMAND "${tools_npm}" ci --prefer-offline --ignore-scripts --no-audit --no-fund --loglevel=error
    --fetch-retries=1 --fetch-timeout=60000
  WORKING_DIRECTORY "${tools_vscode_work}"
  OUTPUT_FILE "${log}" ERROR_FILE "${log}"
  RESULT_VARIABLE status TIMEOUT 900)
if(NOT status EQUAL 0)
  # npm's first error line says what went wrong (a code such as
  # ECONNREFUSED or ENOTFOUND); the log keeps the rest.
  file(STRINGS "${log}" said LIMIT_COUNT 1 REGEX "npm (ERR!|error)")
  message(FATAL_ERROR
    "The VS Code extension could not be built: npm could not install its npm packages "
    "(npm ci: ${status}: ${said}). It needs the npm registry, or the packages in npm's "
    "cache; the programs are built without it. npm's whole report: ${log}")
endif()

set(vsix_temp "${tools_vscode_work}/extension.vsix")
execute_process(
  COMMAND "${tools_npm}" run --silent package -- --out "${vsix_temp}"
  WORKING_DIRECTORY "${tools_vscode_work}"
  RESULT_VARIABLE status TIMEOUT 300)
if(NOT status EQUAL 0 OR NOT EXISTS "${vsix_temp}")
  message(FATAL_ERROR "The VS Code extension could not be packaged (vsce: ${status}).")
endif()
file(RENAME "${vsix_temp}" "${tools_vsix}")
file(REMOVE_RECURSE "${tools_vscode_work}/tmp")

# The VS Code extension, TOOLS_VSIX, built by the target vsix when npm is
# found (TOOLS_NPM). The .vsix needs the extension's npm packages (package-lock.json pins
# them), which npm fetches from the registry or takes from its cache. So
# that a build never depends on the registry being reachable, the target
# vsix is not part of the default build: `cmake --build <dir> --target
# vsix` builds it (and fails, saying why, when npm cannot fetch the
# packages), and an installation made after it holds it (editors.cmake).
find_program(TOOLS_NPM npm)
file(READ ${CMAKE_SOURCE_DIR}/editors/vscode/package.json tools_vscode_manifest)
string(JSON tools_vscode_name GET "${tools_vscode_manifest}" name)
string(JSON tools_vscode_version GET "${tools_vscode_manifest}" version)
set(TOOLS_VSIX ${CMAKE_BINARY_DIR}/${tools_vscode_name}-${tools_vscode_version}.vsix)
if(TOOLS_NPM)
  # The extension's own files (not node_modules, nor the bundle dist/ of a
  # build in editors/vscode itself), as configure finds them.
  file(GLOB tools_vscode_files
    ${CMAKE_SOURCE_DIR}/editors/vscode/*.js ${CMAKE_SOURCE_DIR}/editors/vscode/*.json
    ${CMAKE_SOURCE_DIR}/editors/vscode/*.md ${CMAKE_SOURCE_DIR}/editors/vscode/syntaxes/*.json)
  add_custom_command(OUTPUT ${TOOLS_VSIX}
    COMMAND ${CMAKE_COMMAND} -Dtools_npm=${TOOLS_NPM}
      -Dtools_vscode_source=${CMAKE_SOURCE_DIR}/editors/vscode
      -Dtools_vscode_work=${CMAKE_BINARY_DIR}/vscode -Dtools_vsix=${TOOLS_VSIX}
      -P ${CMAKE_CURRENT_LIST_DIR}/make_vsix.cmake
    DEPENDS ${tools_vscode_files} ${CMAKE_SOURCE_DIR}/editors/vscode/.vscodeignore
      ${CMAKE_SOURCE_DIR}/editors/vscode/.npmrc ${CMAKE_CURRENT_LIST_DIR}/make_vsix.cmake
    COMMENT "Building the VS Code extension ${tools_vscode_name}-${tools_vscode_version}.vsix"
    VERBATIM)
  add_custom_target(vsix DEPENDS ${TOOLS_VSIX})
  message(STATUS "The VS Code extension: cmake --build ${CMAKE_BINARY_DIR} --target vsix builds it "
                 "with npm, and an installation after that holds it")
else()
  message(STATUS "The VS Code extension is left out: it needs npm "
                 "(apt-get install -y npm), which was not found")
endif()

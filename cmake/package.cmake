# The CMake package of the installed programs. A project that uses them
# says find_package(tabforge-tools CONFIG REQUIRED) and gets the imported
# programs tabforge-tools::tabforge and tabforge-tools::callmend and the
# function tabforge_add_resources (tabforge-resources.cmake; docs/build.md
# tells how to use it). The files go to share/cmake/tabforge-tools under the
# installation prefix, where find_package looks, and find the programs
# relative to themselves, so an installed tree can be moved.
include(CMakePackageConfigHelpers)
set(TOOLS_PACKAGE_DIR ${CMAKE_INSTALL_DATADIR}/cmake/tabforge-tools)
configure_package_config_file(
  ${CMAKE_CURRENT_LIST_DIR}/tabforge-tools-config.cmake.in
  ${CMAKE_BINARY_DIR}/package/tabforge-tools-config.cmake
  INSTALL_DESTINATION ${TOOLS_PACKAGE_DIR}
  PATH_VARS CMAKE_INSTALL_BINDIR)
write_basic_package_version_file(
  ${CMAKE_BINARY_DIR}/package/tabforge-tools-config-version.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${CMAKE_BINARY_DIR}/package/tabforge-tools-config.cmake
  ${CMAKE_BINARY_DIR}/package/tabforge-tools-config-version.cmake
  ${CMAKE_CURRENT_LIST_DIR}/tabforge-resources.cmake
  DESTINATION ${TOOLS_PACKAGE_DIR})

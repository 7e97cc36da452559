# The Debian package that `cpack -G DEB` makes in the build directory,
# tabforge-tools_<version>_<architecture>.deb, held to what lintian accepts.
# Its files are the installation's; what the package adds of its own lies
# in packaging/: the long description, the copyright file and the changelog.

# The maintainer: the person or team who answers for the package, in the
# form "Name <address>". Debian's packaging tools take a packager's identity
# from DEBFULLNAME and DEBEMAIL, and so does the default here when both are
# set at the first configure; otherwise it is a placeholder on example.org,
# a domain reserved for examples, that a package for others should replace:
#   cmake -B build -DTOOLS_DEB_MAINTAINER="Jane Doe <jane@example.net>"
if(DEFINED ENV{DEBFULLNAME} AND DEFINED ENV{DEBEMAIL})
  set(tools_maintainer_default "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
else()
  set(tools_maintainer_default "tabforge-tools developers <tabforge-tools@example.org>")
endif()
set(TOOLS_DEB_MAINTAINER "${tools_maintainer_default}" CACHE STRING
  "Maintainer of the Debian package, as \"Name <user@host.domain>\"")
# A name, and an address whose host has a dot in it: lintian rejects a host
# such as localhost.
if(NOT TOOLS_DEB_MAINTAINER MATCHES "^[^<>@]*[^<>@ ] <[^<>@ ]+@[^<>@ .]+(\\.[^<>@ .]+)+>$")
  message(FATAL_ERROR
    "TOOLS_DEB_MAINTAINER is \"${TOOLS_DEB_MAINTAINER}\", not \"Name <user@host.domain>\"")
endif()

# The changelog of a native package, installed as changelog.gz. Its newest
# entry takes this version from the project. When the version changes, that
# entry gets its own version written out and a new entry goes on top.
set(TOOLS_CHANGELOG ${CMAKE_BINARY_DIR}/packaging/changelog)
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${TOOLS_CHANGELOG} @ONLY)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME "tabforge-tools")
set(CPACK_PACKAGE_VENDOR "tabforge-tools developers")
set(CPACK_PACKAGE_CONTACT "${TOOLS_DEB_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Resource compiler, EXM preparation tool and language server")
set(CPACK_PACKAGE_DESCRIPTION_FILE ${CMAKE_SOURCE_DIR}/packaging/description)
set(CPACK_DEBIAN_PACKAGE_SECTION "devel")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The packaged programs are stripped of their symbols and debug information;
# the build directory's own keep whatever the build type gave them.
set(CPACK_STRIP_FILES ON)
include(CPack)

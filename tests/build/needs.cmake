# What the real builds of the examples need: make, ninja and a C compiler,
# each added to missing_packages by the Debian package that holds it.
find_program(TOOLS_MAKE NAMES make gmake)
find_program(TOOLS_NINJA NAMES ninja ninja-build)
find_program(TOOLS_CC NAMES cc gcc clang)
if(NOT TOOLS_MAKE)
  list(APPEND missing_packages make)
endif()
if(NOT TOOLS_NINJA)
  list(APPEND missing_packages ninja-build)
endif()
if(NOT TOOLS_CC)
  list(APPEND missing_packages gcc)
endif()

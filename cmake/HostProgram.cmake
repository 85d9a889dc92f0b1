# korvel_host_program(<target> SOURCE_DIR <folder> PROGRAM <name> DIR_VAR <variable>)
# A program for the build machine inside the Windows build, whose compilers make Windows programs:
# the folder is built as a project of its own with the build machine's compilers, every build.
# <variable> is set to the folder where <name> is made.
include(ExternalProject)
function(korvel_host_program target)
  cmake_parse_arguments(ARG "" "SOURCE_DIR;PROGRAM;DIR_VAR" "" ${ARGN})
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target})
  ExternalProject_Add(${target}
    SOURCE_DIR ${ARG_SOURCE_DIR}
    BINARY_DIR ${dir}
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${dir}/${ARG_PROGRAM}
    USES_TERMINAL_BUILD OFF)
  set(${ARG_DIR_VAR} ${dir} PARENT_SCOPE)
endfunction()

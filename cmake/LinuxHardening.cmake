# Debian's hardening of the programs it ships (dpkg-buildflags with hardening=+all), for every
# Linux program and the metrics module: fortified libc calls, stack protector and stack clash
# protection, control-flow protection, a read-only relocation table bound at start, and
# position-independent executables. Off in the sanitizer builds, whose own instrumentation these
# flags get in the way of (and whose -O0 code _FORTIFY_SOURCE cannot fortify).
option(KORVEL_HARDEN "Build with Debian's hardening flags" ON)
if(KORVEL_HARDEN)
  include(CheckPIESupported)
  check_pie_supported(LANGUAGES C CXX)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  # _FORTIFY_SOURCE needs optimised code; code compiled without (the tests' own) undefines it.
  add_compile_options(-D_FORTIFY_SOURCE=2 -fstack-protector-strong -fstack-clash-protection)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|amd64|i[3-6]86)$")
    add_compile_options(-fcf-protection)
  endif()
  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()

# Installed programs are stripped as dh_strip strips them: also without the compilers' .comment
# notes, which say nothing to the program's users.
set(CMAKE_STRIP ${CMAKE_CURRENT_LIST_DIR}/strip-like-dh.sh)

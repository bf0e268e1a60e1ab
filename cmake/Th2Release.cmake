# A build to ship (TH2_RELEASE, the release presets): the same optimised code
# as the tested build, stripped, and the same bytes from any checkout at any
# time. Two plain builds differ only in the PE header's time stamp, the link
# time unless SOURCE_DATE_EPOCH is in the linker's environment (binutils takes
# it from there). The other flags keep it so: the folders of the checkout and
# the build would reach __FILE__ and debug paths, __DATE__ the clock.
#
# The time is $SOURCE_DATE_EPOCH at configure time (scripts/release sets it),
# else the last commit's time: never a cached one, which a later commit
# would leave behind.

set(th2_epoch "$ENV{SOURCE_DATE_EPOCH}")
if(th2_epoch STREQUAL "")
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${CMAKE_SOURCE_DIR} log -1 --format=%ct
                    OUTPUT_VARIABLE th2_epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
endif()
if(NOT th2_epoch MATCHES "^[0-9]+$")
  message(FATAL_ERROR "A release build needs its time: set SOURCE_DATE_EPOCH (Unix seconds) outside a git checkout")
endif()
message(STATUS "Release build: SOURCE_DATE_EPOCH=${th2_epoch}")

foreach(lang C CXX)
  set(CMAKE_${lang}_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${th2_epoch})
endforeach()
add_compile_options(-Wdate-time -ffile-prefix-map=${CMAKE_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=build)
if(WIN32)
  # -s: no symbols and no debug sections (those come with the static runtime).
  add_link_options(-s -Wl,--build-id=none)
endif()

# GoogleTest for both builds, and one helper that registers a test program:
# natively every test case becomes a CTest test; on Windows the whole program
# runs once under Wine, inside the build's private prefix.
enable_testing()

if(WIN32)
  set(TH2_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/scripts/wine-run ${TH2_WINEPREFIX})
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  set(TH2_GTEST_MAIN gtest_main)

  # The prefix and its display are started once before the Wine tests and
  # stopped after them.
  add_test(NAME wine_setup COMMAND ${CMAKE_SOURCE_DIR}/scripts/wine-run ${TH2_WINEPREFIX} --setup)
  set_tests_properties(wine_setup PROPERTIES FIXTURES_SETUP wine TIMEOUT 300)
  add_test(NAME wine_cleanup COMMAND ${CMAKE_SOURCE_DIR}/scripts/wine-stop ${TH2_WINEPREFIX})
  set_tests_properties(wine_cleanup PROPERTIES FIXTURES_CLEANUP wine)
else()
  find_package(GTest REQUIRED)
  include(GoogleTest)
  set(TH2_GTEST_MAIN GTest::gtest_main)
endif()

# th2_add_gtest(NAME SOURCES files... [LIBS libs...])
function(th2_add_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE th2all ${T_LIBS} ${TH2_GTEST_MAIN})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  if(WIN32)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 900)
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)
  endif()
endfunction()

# Marks a CTest test (by name) as one that runs under Wine.
function(th2_wine_test name)
  if(WIN32)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine)
  endif()
endfunction()

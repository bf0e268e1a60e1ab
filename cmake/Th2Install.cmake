# The Linux tools as they install (cmake --install) and as the Debian package
# of scripts/release --deb has them: th2patch13, acepack and pakls in bin/,
# their manual pages (man/) gzipped in share/man/man1/.
if(WIN32)
  return()
endif()
include(GNUInstallDirs)

set(th2_programs th2patch13 acepack pakls)
install(TARGETS ${th2_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# gzip -n: no name or time in the header, so the package is the same from any build.
find_program(TH2_GZIP gzip REQUIRED)
set(th2_man_gz "")
foreach(page ${th2_programs})
  set(page_file ${CMAKE_BINARY_DIR}/man/${page}.1)
  configure_file(${CMAKE_SOURCE_DIR}/man/${page}.1.in ${page_file} @ONLY)
  add_custom_command(OUTPUT ${page_file}.gz
    COMMAND ${TH2_GZIP} -9 -n -f -k ${page_file}
    DEPENDS ${page_file})
  list(APPEND th2_man_gz ${page_file}.gz)
endforeach()
add_custom_target(th2_man_pages ALL DEPENDS ${th2_man_gz})
install(FILES ${th2_man_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The package (cpack with this build's CPackConfig.cmake). The release-linux
# preset builds only what it installs, and CMAKE_SKIP_INSTALL_ALL_DEPENDENCY
# keeps cpack from building every test first.
set(TH2_PACKAGE_MAINTAINER "th2patch13 maintainers <th2patch13@maintainers.invalid>"
    CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME th2patch13)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Tarnhold II patch 1.3 installer for Wine games, with its archiver and pack tool")
set(CPACK_PACKAGE_DESCRIPTION
    "th2patch13 installs patch 1.3 into a Tarnhold II folder of a Wine prefix and
undoes it again; an install that fails or is stopped leaves the folder as it
was. acepack creates, tests and extracts ACE archives; pakls lists, checks and
unpacks game pack files.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TH2_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "wine, xdg-utils")
# Depends from the libraries the programs link (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
include(CPack)

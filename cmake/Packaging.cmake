# Debian package of korvalen: cmake --build <dir> && (cd <dir> && cpack -G DEB)
# gives <dir>/korvalen_<version>_<arch>.deb, with its dependencies worked out
# from the binary by dpkg-shlibdeps (package dpkg-dev).

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvalen)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "korvalen developers")
set(CPACK_PACKAGE_CONTACT "korvalen developers <kor@korvalen.test>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "split a programme between two recording speeds to fill one cassette")
# Wrapped by hand: the lines go into the package's Description as they are.
set(CPACK_PACKAGE_DESCRIPTION [[
korvalen is a full-screen, keyboard-driven calculator for the terminal.
Answer a few screens about the device, its two recording speeds and the
programme's run time, and it tells how many whole minutes to record at the
shorter speed and how many at the longer one, so that the whole programme
fits on one videocassette (or other two-speed recording) and the cassette
is used to its end.]])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://korvalen.example.org")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# Debian wants manual pages gzipped. `cmake --install` keeps the plain file;
# this script, run by CPack after it has installed into its staging folder,
# compresses the staged copies (gzip -9n, so the package is reproducible).
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/cpack_gzip_man_pages.cmake @ONLY CONTENT [[
file(GLOB_RECURSE pages "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*.[1-9]")
list(FILTER pages INCLUDE REGEX "/man/man[1-9]/[^/]+$")
if(NOT pages)
  message(FATAL_ERROR "no manual page in ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
foreach(page IN LISTS pages)
  execute_process(COMMAND gzip -9nf "${page}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "gzip -9nf ${page} failed (${rc})")
  endif()
endforeach()
]])
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_BINARY_DIR}/cpack_gzip_man_pages.cmake)

include(CPack)

# Debian package of korvalen: cmake --build <dir> && (cd <dir> && cpack -G DEB)
# gives <dir>/korvalen_<version>_<arch>.deb, with its dependencies worked out
# from the binary by dpkg-shlibdeps (package dpkg-dev). `lintian --pedantic`
# finds nothing to report in it (tests/e2e/test_package.py checks that).

# Placeholders until the project has a maintainer and a web site of its own.
# These two lines are the only place they are written; the control fields,
# the copyright file, the changelog and the AppStream metadata (its id and
# the screenshot's address) take them from here.
set(KORVALEN_MAINTAINER "korvalen maintainer (placeholder) <maintainer@korvalen.example.org>")
set(KORVALEN_HOMEPAGE "https://korvalen.example.org")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvalen)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the korvalen authors")
set(CPACK_PACKAGE_CONTACT "${KORVALEN_MAINTAINER}")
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
# Stripped by the pre-build script below, the way Debian strips.
set(CPACK_STRIP_FILES OFF)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${KORVALEN_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# The documents Debian wants in /usr/share/doc/korvalen, made from the
# project's own LICENSE and CHANGELOG.md so that neither is written twice.
set(KORVALEN_DEBIAN_DIR ${CMAKE_CURRENT_BINARY_DIR}/debian)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/CHANGELOG.md)

# copyright, in the machine-readable form (DEP-5). Debian calls the MIT
# licence "Expat"; the licence text goes in indented, "." for a blank line.
file(READ ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE licence)
if(NOT licence MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(.*[^\n])\n*$")
  message(FATAL_ERROR "LICENSE: no \"Copyright (c) ...\" line followed by the licence text")
endif()
set(licence_holder "${CMAKE_MATCH_1}")
set(licence_text "${CMAKE_MATCH_2}")
string(REPLACE "\n\n" "\n.\n" licence_text "${licence_text}")
string(REPLACE "\n" "\n " licence_text "${licence_text}")
file(WRITE ${KORVALEN_DEBIAN_DIR}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: korvalen
Upstream-Contact: ${KORVALEN_MAINTAINER}
Source: ${KORVALEN_HOMEPAGE}

Files: *
Copyright: ${licence_holder}
License: Expat
 ${licence_text}
")

# changelog, in Debian's format, and the releases of the AppStream
# metadata: each "## [n] - YYYY-MM-DD" release of CHANGELOG.md becomes an
# entry, its "- " items become "  * " items (and <li> items). Any other "## "
# heading (an "## [Unreleased]" at the top) is not a release: its items are
# left out.
function(korvalen_rfc2822_date iso out)
  string(REGEX MATCH "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$" _ "${iso}")
  math(EXPR y "${CMAKE_MATCH_1}")
  math(EXPR m "1${CMAKE_MATCH_2} - 100")
  math(EXPR d "1${CMAKE_MATCH_3} - 100")
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  math(EXPR mi "${m} - 1")
  list(GET months ${mi} month)
  # Zeller's congruence; 0 is Saturday.
  if(m LESS 3)
    math(EXPR m "${m} + 12")
    math(EXPR y "${y} - 1")
  endif()
  math(EXPR h "(${d} + 13 * (${m} + 1) / 5 + ${y} % 100 + ${y} % 100 / 4 + ${y} / 400 + 5 * (${y} / 100)) % 7")
  set(days Sat Sun Mon Tue Wed Thu Fri)
  list(GET days ${h} day)
  string(SUBSTRING "${iso}" 0 4 year)
  set(${out} "${day}, ${d} ${month} ${year} 00:00:00 +0000" PARENT_SCOPE)
endfunction()

file(READ ${CMAKE_CURRENT_SOURCE_DIR}/CHANGELOG.md history)
# The text's own semicolons are set aside while its lines are a CMake list.
string(REPLACE ";" "<semicolon>" history "${history}")
string(REPLACE "`" "" history "${history}")
string(REPLACE "\n" ";" history "${history}")
set(debian_changelog "")
set(appstream_releases "")
set(newest_release "")
set(in_release FALSE)
set(entry_end "")
set(release_end "")
set(item "")
# The <li> of the item read so far, its continuation lines joined.
macro(korvalen_end_item)
  if(NOT item STREQUAL "")
    string(REPLACE "<semicolon>" ";" item "${item}")
    string(REPLACE "&" "&amp;" item "${item}")
    string(REPLACE "<" "&lt;" item "${item}")
    string(REPLACE ">" "&gt;" item "${item}")
    string(APPEND appstream_releases "          <li>${item}</li>\n")
    set(item "")
  endif()
endmacro()
foreach(line IN LISTS history)
  if(line MATCHES "^## ")
    korvalen_end_item()
  endif()
  if(line MATCHES "^## \\[([0-9.]+)\\] - ([0-9-]+)$")
    string(APPEND debian_changelog "${entry_end}")
    string(APPEND appstream_releases "${release_end}")
    korvalen_rfc2822_date(${CMAKE_MATCH_2} date)
    if(NOT newest_release)
      set(newest_release ${CMAKE_MATCH_1})
    endif()
    set(in_release TRUE)
    string(APPEND debian_changelog "korvalen (${CMAKE_MATCH_1}) unstable; urgency=medium\n\n")
    set(entry_end "\n -- ${KORVALEN_MAINTAINER}  ${date}\n\n")
    string(APPEND appstream_releases
           "    <release version=\"${CMAKE_MATCH_1}\" date=\"${CMAKE_MATCH_2}\">\n"
           "      <description>\n        <ul>\n")
    set(release_end "        </ul>\n      </description>\n    </release>\n")
  elseif(line MATCHES "^## ")
    set(in_release FALSE)
  elseif(in_release AND line MATCHES "^- (.*)$")
    korvalen_end_item()
    set(item "${CMAKE_MATCH_1}")
    string(APPEND debian_changelog "  * ${CMAKE_MATCH_1}\n")
  elseif(in_release AND line MATCHES "^  (.*)$")
    string(APPEND item " ${CMAKE_MATCH_1}")
    string(APPEND debian_changelog "    ${CMAKE_MATCH_1}\n")
  endif()
endforeach()
korvalen_end_item()
if(NOT newest_release)
  message(FATAL_ERROR "CHANGELOG.md: no release heading \"## [n] - YYYY-MM-DD\"")
endif()
string(APPEND debian_changelog "${entry_end}")
string(APPEND appstream_releases "${release_end}")
string(STRIP "${debian_changelog}" debian_changelog)
string(REPLACE "<semicolon>" ";" debian_changelog "${debian_changelog}")
file(WRITE ${KORVALEN_DEBIAN_DIR}/changelog "${debian_changelog}\n")
if(NOT newest_release VERSION_EQUAL PROJECT_VERSION)
  message(WARNING "CHANGELOG.md's newest release is ${newest_release}, the project's "
                  "version ${PROJECT_VERSION}: add the release to CHANGELOG.md")
endif()

# The AppStream metadata. Its id is the home page's host name reversed
# (korvalen.example.org gives org.example.korvalen), as AppStream asks, and
# the file is named after the id.
if(NOT KORVALEN_HOMEPAGE MATCHES "^https://([^/]+)")
  message(FATAL_ERROR "KORVALEN_HOMEPAGE ${KORVALEN_HOMEPAGE} is not an https:// address")
endif()
string(REPLACE "." ";" host "${CMAKE_MATCH_1}")
list(REVERSE host)
list(JOIN host "." KORVALEN_APPSTREAM_ID)
string(REGEX REPLACE "\n$" "" KORVALEN_APPSTREAM_RELEASES "${appstream_releases}")
set(KORVALEN_METAINFO ${CMAKE_CURRENT_BINARY_DIR}/${KORVALEN_APPSTREAM_ID}.metainfo.xml)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/data/korvalen.metainfo.xml.in ${KORVALEN_METAINFO} @ONLY)
install(FILES ${KORVALEN_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Run by CPack after it has installed into its staging folder: strip the
# executables as Debian's dh_strip does (no symbol table, no .comment or
# .note section), gzip the manual pages (gzip -9n, so the package is
# reproducible), add copyright and changelog.gz, and move the zsh completion
# from site-functions, which is the local administrator's, to the folder
# Debian's zsh keeps for packages.
set(KORVALEN_STRIP "${CMAKE_STRIP}")
if(NOT KORVALEN_STRIP)
  set(KORVALEN_STRIP strip)
endif()
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/cpack_debian_files.cmake @ONLY CONTENT [[
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
if(NOT EXISTS "${root}/bin/korvalen")
  message(FATAL_ERROR "no bin/korvalen in ${root}")
endif()
file(GLOB programs "${root}/bin/*")
foreach(program IN LISTS programs)
  execute_process(COMMAND "@KORVALEN_STRIP@" --remove-section=.comment --remove-section=.note
                          "${program}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "strip ${program} failed (${rc})")
  endif()
endforeach()

file(GLOB_RECURSE pages "${root}/share/man/*.[1-9]")
if(NOT pages)
  message(FATAL_ERROR "no manual page in ${root}/share/man")
endif()

set(zsh "${root}/share/zsh")
file(MAKE_DIRECTORY "${zsh}/vendor-completions")
file(RENAME "${zsh}/site-functions/_korvalen" "${zsh}/vendor-completions/_korvalen")
file(REMOVE_RECURSE "${zsh}/site-functions")

set(doc "${root}/share/doc/korvalen")
file(MAKE_DIRECTORY "${doc}")
file(COPY_FILE "@KORVALEN_DEBIAN_DIR@/copyright" "${doc}/copyright")
file(COPY_FILE "@KORVALEN_DEBIAN_DIR@/changelog" "${doc}/changelog")
foreach(file IN LISTS pages ITEMS "${doc}/changelog")
  execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "gzip -9nf ${file} failed (${rc})")
  endif()
endforeach()
]])
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_BINARY_DIR}/cpack_debian_files.cmake)

include(CPack)

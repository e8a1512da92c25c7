# Installing the game like any desktop program (program, data pack, menu entry, AppStream
# metadata, icons, manual page, licence) and packing that installation into a Debian package
# with CPack. The folders come from cmake/InstallLayout.cmake.

# The permanent reverse-DNS name of the game on desktops: the menu entry and the AppStream
# metadata are named after it, and software centres know the game by it.
set(VELKARO_APP_ID io.github.velkaro.Velkaro)
set(VELKARO_CONTACT_NAME "Velkaro developers")
set(VELKARO_CONTACT_ADDRESS developers@velkaro.example)
set(VELKARO_CONTACT "${VELKARO_CONTACT_NAME} <${VELKARO_CONTACT_ADDRESS}>")
set(VELKARO_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/velkaro)

# The newest entry of the changelog is the release: its version must be the project's, and
# its date is the release date the AppStream metadata gives.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog changelog_head LIMIT_COUNT 1)
string(REGEX MATCH "^velkaro \\(([^)]+)\\)" _ "${changelog_head}")
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "packaging/changelog's newest entry is version '${CMAKE_MATCH_1}', the project's is "
                      "${PROJECT_VERSION}: add an entry for this release")
endif()
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog changelog_trailer REGEX "^ -- " LIMIT_COUNT 1)
if(NOT changelog_trailer MATCHES ">  [A-Z][a-z][a-z], ([0-9][0-9]?) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
  message(FATAL_ERROR "packaging/changelog's newest entry has no date line: '${changelog_trailer}'")
endif()
set(day ${CMAKE_MATCH_1})
set(year ${CMAKE_MATCH_3})
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND months ${CMAKE_MATCH_2} month)
if(month LESS 0)
  message(FATAL_ERROR "packaging/changelog's newest entry has an unknown month: '${changelog_trailer}'")
endif()
math(EXPR month "${month} + 1")
string(REGEX REPLACE "^([0-9])$" "0\\1" month ${month})
string(REGEX REPLACE "^([0-9])$" "0\\1" day ${day})
set(VELKARO_RELEASE_DATE ${year}-${month}-${day})

configure_file(${PROJECT_SOURCE_DIR}/packaging/${VELKARO_APP_ID}.metainfo.xml.in
               ${PROJECT_BINARY_DIR}/packaging/${VELKARO_APP_ID}.metainfo.xml @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in ${PROJECT_BINARY_DIR}/packaging/copyright @ONLY)

if(TARGET velkaro)
  install(TARGETS velkaro RUNTIME DESTINATION ${VELKARO_BINDIR})
  # The engine finds the pack here relative to the program, or at the folder it was built for.
  install(FILES ${VELKARO_DATA_PACK} DESTINATION ${VELKARO_DATADIR})
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/${VELKARO_APP_ID}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_BINARY_DIR}/packaging/${VELKARO_APP_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(DIRECTORY ${VELKARO_ICON_DIR} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/velkaro.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
  # The licence travels with every copy of the program and its data.
  install(FILES ${PROJECT_BINARY_DIR}/packaging/copyright ${PROJECT_SOURCE_DIR}/packaging/changelog
          DESTINATION ${VELKARO_DOCDIR})
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velkaro)
set(CPACK_PACKAGE_VENDOR "Velkaro developers")
set(CPACK_PACKAGE_CONTACT "${VELKARO_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small 2D space arcade game: keep a solar system alive")
# The long description as dpkg shows it, under the summary: lines of at most 80 characters;
# CPack indents them and marks the empty line between the paragraphs.
set(CPACK_PACKAGE_DESCRIPTION
    "A sun, planets circling it and moons circling the planets, each on its own
ellipse. Bodies that touch explode, and whatever circled an exploded body
spirals away and is lost.

Click a planet, then reshape its orbit with the mouse and change its speed
with the mouse wheel or the + and - keys. New planets appear by themselves,
the number of planets that must stay alive rises every minute and the clock
runs ever faster: keep enough of them alive for thirty game years to win.")
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# Dependencies are computed from the libraries the program links (dpkg-shlibdeps). OpenGL
# itself is loaded by SDL at run time, so no linked library names it: it is added by hand.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1")
# Handed to cmake/DebianPackageFiles.cmake, which finishes the staged files as Debian wants them.
set(CPACK_VELKARO_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_VELKARO_BINDIR ${VELKARO_BINDIR})
set(CPACK_VELKARO_OBJCOPY ${CMAKE_OBJCOPY})
set(CPACK_VELKARO_MANUAL_PAGE ${CMAKE_INSTALL_MANDIR}/man6/velkaro.6)
set(CPACK_VELKARO_CHANGELOG ${VELKARO_DOCDIR}/changelog)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/DebianPackageFiles.cmake)
include(CPack)

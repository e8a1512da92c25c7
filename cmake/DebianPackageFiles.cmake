# Run by CPack once the installation is staged for the Debian package.

# The program looks for its data where the build was configured to install it, and Debian
# keeps games in /usr/games: a package only makes sense of a build for the prefix /usr.
if(NOT CPACK_VELKARO_INSTALL_PREFIX MATCHES "^/usr/?$" OR NOT CPACK_VELKARO_BINDIR STREQUAL "games")
  message(FATAL_ERROR "The Debian package is made from a build configured with -DCMAKE_INSTALL_PREFIX=/usr "
                      "(this one: prefix ${CPACK_VELKARO_INSTALL_PREFIX}, program in ${CPACK_VELKARO_BINDIR})")
endif()

# Debian keeps manual pages and the changelog gzipped at the highest level, without the
# file's name or time inside (so the same sources give the same package); a plain
# installation keeps them as they are.
set(root "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
foreach(file ${CPACK_VELKARO_MANUAL_PAGE} ${CPACK_VELKARO_CHANGELOG})
  if(NOT EXISTS "${root}/${file}")
    message(FATAL_ERROR "No ${root}/${file} to compress")
  endif()
  execute_process(COMMAND gzip -9 -n -f "${root}/${file}" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "gzip ${root}/${file} failed: ${result}")
  endif()
endforeach()

# Stripped of the compiler's version notes too, as Debian's own packages are.
execute_process(COMMAND "${CPACK_VELKARO_OBJCOPY}" --remove-section=.comment --remove-section=.note
                        "${root}/${CPACK_VELKARO_BINDIR}/velkaro" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "objcopy on ${root}/${CPACK_VELKARO_BINDIR}/velkaro failed: ${result}")
endif()
